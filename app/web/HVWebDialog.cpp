#include "HVWebDialog.h"

#include "CLoadingWnd.h"
#include "HVConfiger.h"
#include "HVWebDlgBrowser.h"

#include <QEvent>
#include <QVBoxLayout>

HVWebDialog::HVWebDialog(int mode, QWidget* parent)
    : CTKSDialogTemplate<qss_dialog_universal, 0, 0>(parent)
    , m_mode(mode)
{
    QWidget* content = getParent();
    if (content->objectName().isEmpty())
        content->setObjectName(QStringLiteral("HVWebDialog"));
    content->resize(830, 634);
    content->setWindowTitle(QStringLiteral("HVWebDialog"));
    auto* layout = new QVBoxLayout(content);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_webFrame = new HVWebDlgBrowser(content);
    m_webFrame->setObjectName(QStringLiteral("webFrame"));
    m_webFrame->setFrameShape(QFrame::StyledPanel);
    m_webFrame->setFrameShadow(QFrame::Raised);
    layout->addWidget(m_webFrame);
    m_webFrame->installEventFilter(this);
    connect(m_webFrame, &HVBrowserFrame::removeLoading, this, &HVWebDialog::hideLoading);
    // Accepting once is enough, however often the page is set up again.
    connect(m_webFrame, &HVWebDlgBrowser::sgReload, this, &QDialog::accept, Qt::UniqueConnection);

    if (mode == 0) {
        setTitle(QStringLiteral("完善企业信息"));
        setFixedSize(860, 760);
    } else {
        setFixedSize(800, 560);
    }
    InitWebPage();
}

QString HVWebDialog::pageUrl(int mode)
{
    QString url = HVConfiger::instance()->getBusinessBaseUrl();
    if (mode == 0)
        url += QStringLiteral("/mine/view/companymessage") + buildUserQuery();
    return url + QStringLiteral("&isDialog=1");
}

void HVWebDialog::InitWebPage()
{
    if (!m_webFrame->isPageReady())
        showLoading();
    m_webFrame->loadUrl(pageUrl(m_mode), false);
}

void HVWebDialog::showLoading()
{
    if (!m_overlay) {
        m_overlay = new CLoadingWnd(0, m_webFrame);
        connect(m_overlay, &CLoadingWnd::sg_webReload, this, &HVWebDialog::InitWebPage);
    }
    m_overlay->raise();
    m_overlay->setGeometry(0, 0, m_webFrame->width(), m_webFrame->height());
    m_overlay->setLoadingState(CLoadingWnd::Loading);
    m_overlay->show();
}

bool HVWebDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The overlay keeps covering the page.
    if (watched == m_webFrame && event->type() == QEvent::Resize && m_overlay)
        m_overlay->setGeometry(0, 0, m_webFrame->width(), m_webFrame->height());
    return CTKSDialogTemplate<qss_dialog_universal, 0, 0>::eventFilter(watched, event);
}

void HVWebDialog::hideLoading()
{
    if (!m_overlay)
        return;
    m_overlay->setLoadingState(CLoadingWnd::Loaded);
    m_overlay->hide();
}
