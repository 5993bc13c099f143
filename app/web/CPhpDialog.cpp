/*
 * Builds a dialog that hosts one page widget above an optional print bar, with a loading overlay
 * laid over both. setBrowser puts the page in and, if it is an HVBrowserFrame, lets its
 * closeBrowser close the dialog and its removeLoading end the overlay. Reloading runs the other
 * way: the overlay's sg_webReload reaches on_webReload, which shows the overlay again and emits
 * phpurlreload for a receiver to act on. setPrintVisible adjusts the page present at that moment,
 * so it belongs after setBrowser.
 */
#include "CPhpDialog.h"

#include "CLoadingWnd.h"
#include "HVBrowserFrame.h"

#include <QCheckBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

const char kContentStyle[] = "\t\t.QFrame{border-top:0px;border-right:1px solid #d3dce6;border-bottom:1px solid "
                             "#d3dce6;\t\tborder-left:1px solid #d3dce6;background-color:#ffffff}";

// Checked and unchecked look alike because the check box serves as a push button: onPrinter never
// reads its state.
const char kPrinterStyle[] = "QCheckBox{font-size:14px;color:#666666;background:#ffffff;border:1px solid #d3dce6;"
                             "border-radius:2px;padding-left:10px;spacing:5px;}"
                             "QCheckBox:hover{color:#ffffff;background:#20a0ff;border:0px;}"
                             "QCheckBox::indicator{width:30px;height:30px;}"
                             "QCheckBox::indicator:unchecked,QCheckBox::indicator:checked{"
                             "image:url(:/Resources/msgpage/printer_nor.png);}"
                             "QCheckBox::indicator:unchecked:hover,QCheckBox::indicator:checked:hover{"
                             "image:url(:/Resources/msgpage/printer_hover.png);}";

} // namespace

CPhpDialog::CPhpDialog(QWidget* parent)
    : CTKSDialogTemplate<qss_dialog_php, 0, 0>(parent)
{
    QWidget* content = getParent();
    content->resize(526, 444);
    content->setStyleSheet(QString::fromUtf8(kContentStyle));

    auto* mainLayout = new QVBoxLayout(content);
    mainLayout->setObjectName(QStringLiteral("verticalLayoutphpMain"));
    mainLayout->setSpacing(0);
    mainLayout->setContentsMargins(2, 0, 2, 2);

    m_frameContent = new QFrame(content);
    m_frameContent->setObjectName(QStringLiteral("frameContent"));
    m_frameContent->setFrameShape(QFrame::StyledPanel);
    m_frameContent->setFrameShadow(QFrame::Raised);
    m_frameContent->setStyleSheet(QStringLiteral(".QFrame{border:0px;background-color:#ffffff;}"));
    m_frameContent->setMouseTracking(true);
    // The overlay is in no layout, so eventFilter needs this frame's resize events to keep it
    // covering the frame.
    m_frameContent->installEventFilter(this);
    mainLayout->addWidget(m_frameContent);

    m_contentLayout = new QVBoxLayout(m_frameContent);
    m_contentLayout->setObjectName(QStringLiteral("verticalLayoutContent"));
    m_contentLayout->setSpacing(0);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);

    m_frameMenu = new QFrame(m_frameContent);
    m_frameMenu->setObjectName(QStringLiteral("frameMenu"));
    m_frameMenu->setFixedHeight(50);
    m_frameMenu->setStyleSheet(QStringLiteral(".QFrame{background:#ffffff;border:0px;}"));
    auto* row = new QHBoxLayout(m_frameMenu);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(0);
    // Margins of 10 above and below plus the 30-pixel check box fill the bar's fixed height of 50;
    // the equal spacers on both sides centre the box.
    row->setContentsMargins(0, 10, 0, 10);
    row->addSpacerItem(new QSpacerItem(215, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_checkBoxPrinter = new QCheckBox(QStringLiteral("打印"), m_frameMenu);
    m_checkBoxPrinter->setObjectName(QStringLiteral("checkBoxPrinter"));
    m_checkBoxPrinter->setFixedSize(90, 30);
    m_checkBoxPrinter->setCursor(Qt::PointingHandCursor);
    m_checkBoxPrinter->setStyleSheet(QString::fromLatin1(kPrinterStyle));
    row->addWidget(m_checkBoxPrinter);
    row->addSpacerItem(new QSpacerItem(215, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    connect(m_checkBoxPrinter, &QCheckBox::clicked, this, &CPhpDialog::onPrinter);

    m_contentLayout->addWidget(m_frameMenu);
    m_frameMenu->hide();
}

CPhpDialog::~CPhpDialog()
{
    // Deletes the page while this object's members are still intact, instead of leaving it to the
    // base class destructor that deletes the children.
    removePage();
}

CPhpDialog* CPhpDialog::createDialog(int minWidth, int minHeight, QWidget* parent, Qt::WindowModality modality)
{
    auto* dialog = new CPhpDialog(parent);
    dialog->setWindowModality(modality);
    // With this attribute closing the dialog also frees it, so a caller must not use the returned
    // pointer after a close.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMinimumWidth(minWidth);
    dialog->setMinimumHeight(minHeight);
    dialog->setZoom(true);
    CenterOnDesktop(dialog);
    return dialog;
}

void CPhpDialog::setPrintVisible(bool visible)
{
    m_frameMenu->setVisible(visible);
    // Stretch 1 gives the page the spare height above the fixed bar. Without a page indexOf gives
    // -1 and just the bar changes.
    const int pageIndex = m_contentLayout->indexOf(m_page);
    if (pageIndex >= 0)
        m_contentLayout->setStretch(pageIndex, visible ? 1 : 0);
}

void CPhpDialog::removePage()
{
    if (!m_page)
        return;
    // The member is cleared before the delete, so code that runs during the page's destruction
    // already sees no page.
    QWidget* old = m_page;
    m_page = nullptr;
    m_contentLayout->removeWidget(old);
    delete old;
}

void CPhpDialog::setBrowser(QWidget* page)
{
    // The old page goes first, so a null argument leaves the dialog empty, and the argument must
    // not be the page already shown.
    removePage();
    if (!page)
        return;
    m_page = page;
    page->installEventFilter(this);
    // The filters run both ways: the dialog sees the page's events and the page sees the dialog's.
    // Qt drops a filter object when it is destroyed, so removePage need not undo this.
    installEventFilter(page);
    m_contentLayout->insertWidget(0, page);
    if (auto* frame = qobject_cast<HVBrowserFrame*>(page)) {
        connect(frame, &HVBrowserFrame::closeBrowser, this, &QWidget::close);
        connect(frame, &HVBrowserFrame::removeLoading, this, &CPhpDialog::hideloading);
    }
}

void CPhpDialog::setPageTitle(const QString& title)
{
    setTitle(title);
    setWindowTitle(QGuiApplication::applicationDisplayName() + QLatin1Char('-') + title);
}

void CPhpDialog::showLoading()
{
    if (!m_overlay) {
        m_overlay = new CLoadingWnd(1, m_frameContent);
        connect(m_overlay, &CLoadingWnd::sg_webReload, this, &CPhpDialog::on_webReload);
        m_overlay->setStyleSheet(QStringLiteral("CLoadingWnd{border:0px;background:rgba(255,255,255,127);}"));
    }
    // A page inserted after the overlay was created lies above it, so the overlay is raised on
    // each call.
    m_overlay->raise();
    m_overlay->setGeometry(m_frameContent->rect());
    m_overlay->setLoadingState(1);
}

void CPhpDialog::hideloading()
{
    if (m_overlay)
        m_overlay->setLoadingState(2);
    if (m_page)
        m_page->setVisible(true);
}

void CPhpDialog::on_webReload()
{
    if (!m_page)
        return;
    showLoading();
    emit phpurlreload();
}

void CPhpDialog::onPrinter()
{
    if (m_page && m_page->inherits("HVBrowserFrame"))
        static_cast<HVBrowserFrame*>(m_page)->executeJavaScript(QStringLiteral("window.print();"));
}

bool CPhpDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_frameContent && event->type() == QEvent::Resize && m_overlay)
        m_overlay->setGeometry(0, 0, m_frameContent->width(), m_frameContent->height());
    return CHVDialogBase::eventFilter(watched, event);
}
