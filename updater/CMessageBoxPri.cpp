/*
 * Builds a frameless dialog with its own title bar, icon, text and chosen buttons. The constructor
 * creates the widgets through setupUi() before it fills, styles and connects them. Each button's
 * slot passes a flag to finish(), which stores it and closes the dialog, so that the caller can
 * read it after exec(). As there is no system frame, an event filter on the title bar moves the
 * window, and event() sets up the shadow.
 */
#include "CMessageBoxPri.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>

namespace {

// The rules find widgets by the object names and properties that setupUi() sets, so both must be
// changed together. A ">" matches direct children only, which is why the title and the close
// button, inside the title bar, are addressed without it.
constexpr auto kStyle = R"(QDialog{background:#ffffff;border:1px solid #d3dce6;}
QDialog > QFrame#msgBox_titleBackground{border:none;background:transparent;}
QDialog QLabel#msgBox_titleText{font-size:16px;color:#222222;}
QDialog QPushButton#msgBox_btnClose{border:none;background:transparent;border-image:url(:/Resources/X1.png);}
QDialog QPushButton#msgBox_btnClose:hover{border-image:url(:/Resources/X2.png);}
QDialog QPushButton#msgBox_btnClose:pressed{border-image:url(:/Resources/X2.png);}
QDialog > QPushButton[msgBox_btnFun="function"]{border:1px solid #2087d3;border-radius:2px;background:#ffffff;color:#2087d3;font-size:14px;}
QDialog > QPushButton[msgBox_btnFun="function"]:hover{border:none;border-radius:2px;background:#4ab0fb;color:#ffffff;font-size:14px;}
QDialog > QPushButton[msgBox_btnFun="function"]:pressed{border:none;border-radius:2px;background:#29a1f7;color:#ffffff;font-size:14px;}
QDialog QLabel#msgBox_text{font-size:16px;color:#222222;}
QDialog > QLabel#msgBox_icon[msgBox_type="Information"]{border-image:url(:/Resources/information.png);}
QDialog > QLabel#msgBox_icon[msgBox_type="Question"]{border-image:url(:/Resources/question.png);}
QDialog > QLabel#msgBox_icon[msgBox_type="Warning"]{border-image:url(:/Resources/information.png);}
QDialog > QLabel#msgBox_icon[msgBox_type="Error"]{border-image:url(:/Resources/error.png);}
QDialog > QLabel#msgBox_icon[msgBox_type="Success"]{border-image:url(:/Resources/success.png);})";

// The names must equal the msgBox_type values in kStyle. For an unknown number the null result
// leaves the property unset, so no picture rule matches and the icon's space stays blank.
const char* typeName(int type)
{
    switch (type) {
    case 0:
        return "Information";
    case 1:
        return "Question";
    case 2:
        return "Warning";
    case 3:
        return "Error";
    case 4:
        return "Success";
    default:
        return nullptr;
    }
}

} // namespace

CMessageBoxPri::CMessageBoxPri(QWidget* parent, int type, const QString& title, const QString& text, int buttons,
    int defaultButton, bool showClose)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_ui(std::make_unique<Widgets>())
{
    setupUi(type, buttons);
    m_ui->title->setText(title);
    m_ui->text->setText(text);
    if (!showClose)
        m_ui->close->hide();
    // For 0 the focus goes to the close button if it is shown; otherwise that hidden button is
    // kept out of the focus order.
    if (defaultButton == 0) {
        if (showClose)
            m_ui->close->setFocus();
        else
            m_ui->close->setFocusPolicy(Qt::NoFocus);
    }
    setStyleSheet(QString::fromUtf8(kStyle));
    // Bound button by button: a box shows only some of them.
    connect(m_ui->close, &QPushButton::clicked, this, &CMessageBoxPri::on_msgBox_btnClose_clicked);
    // setupUi() leaves a null pointer for a button whose flag is not in buttons.
    if (m_ui->yes)
        connect(m_ui->yes, &QPushButton::clicked, this, &CMessageBoxPri::on_msgBox_btnYes_clicked);
    if (m_ui->ok)
        connect(m_ui->ok, &QPushButton::clicked, this, &CMessageBoxPri::on_msgBox_btnOk_clicked);
    if (m_ui->no)
        connect(m_ui->no, &QPushButton::clicked, this, &CMessageBoxPri::on_msgBox_btnNo_clicked);
    if (m_ui->cancel)
        connect(m_ui->cancel, &QPushButton::clicked, this, &CMessageBoxPri::on_msgBox_btnCancel_clicked);

    m_ui->titleBar->installEventFilter(this);
    setWindowOpacity(0.99);
    setAttribute(Qt::WA_AlwaysShowToolTips);
    // A starting size: 36 for the title bar and 10 + 30 + 10 for the button row leave 168 of the
    // 254 for icon and text.
    resize(360, 254);
}

CMessageBoxPri::~CMessageBoxPri() = default;

void CMessageBoxPri::setupUi(int type, int buttons)
{
    Widgets& ui = *m_ui;
    ui.mainLayout = new QVBoxLayout(this);
    ui.mainLayout->setContentsMargins(0, 0, 0, 0);
    ui.mainLayout->setSpacing(0);

    ui.titleBar = new QFrame(this);
    ui.titleBar->setObjectName(QStringLiteral("msgBox_titleBackground"));
    ui.titleBar->setFixedHeight(36);
    ui.title = new QLabel(ui.titleBar);
    ui.title->setObjectName(QStringLiteral("msgBox_titleText"));
    ui.title->setTextFormat(Qt::PlainText);
    ui.close = new QPushButton(ui.titleBar);
    ui.close->setObjectName(QStringLiteral("msgBox_btnClose"));
    ui.close->setFixedSize(36, 26);
    ui.close->setCursor(Qt::PointingHandCursor);
    ui.close->setToolTip(QStringLiteral("关闭"));
    ui.titleLayout = new QGridLayout(ui.titleBar);
    ui.titleLayout->setContentsMargins(10, 0, 0, 0);
    // The title and the spacer beside it span both rows; the close button takes row 0 with a
    // spacer under it, which holds it in the top right corner.
    ui.titleLayout->addWidget(ui.title, 0, 0, 2, 1);
    ui.titleLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 1, 2, 1);
    ui.titleLayout->addWidget(ui.close, 0, 2);
    ui.titleLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 2);

    ui.contentLayout = new QHBoxLayout;
    ui.contentLayout->setSpacing(20);
    ui.contentLayout->setContentsMargins(30, 0, 30, 0);
    ui.icon = new QLabel(this);
    ui.icon->setObjectName(QStringLiteral("msgBox_icon"));
    ui.icon->setFixedSize(35, 35);
    if (const char* name = typeName(type))
        ui.icon->setProperty("msgBox_type", QString::fromLatin1(name));
    ui.text = new QLabel(this);
    ui.text->setObjectName(QStringLiteral("msgBox_text"));
    ui.text->setWordWrap(true);
    // Paths and texts from the command line are never read as markup.
    ui.text->setTextFormat(Qt::PlainText);
    ui.contentLayout->addWidget(ui.icon);
    ui.contentLayout->addWidget(ui.text, 1);

    ui.buttonLayout = new QHBoxLayout;
    ui.buttonLayout->setContentsMargins(0, 10, 10, 10);
    ui.buttonLayout->setSpacing(10);
    ui.buttonLayout->addStretch();
    auto addButton = [this, &ui, buttons](int flag, const char* objectName, const QString& text) -> QPushButton* {
        // With buttons = 6, the flags 2 and 4 match, so yes and no are made while ok and cancel
        // stay null.
        if (!(buttons & flag))
            return nullptr;
        auto* button = new QPushButton(this);
        button->setFixedSize(90, 30);
        button->setCursor(Qt::PointingHandCursor);
        button->setText(text);
        button->setObjectName(QString::fromLatin1(objectName));
        // Set before the constructor applies kStyle; a property changed later would need the style
        // to be applied again to show.
        button->setProperty("msgBox_btnFun", QStringLiteral("function"));
        ui.buttonLayout->addWidget(button);
        return button;
    };
    // The calls set the order from left to right, and the flags are those of CMessageBox, which
    // the slots report back.
    ui.yes = addButton(2, "msgBox_btnYes", QStringLiteral("确定"));
    ui.ok = addButton(1, "msgBox_btnOk", QStringLiteral("是"));
    ui.no = addButton(4, "msgBox_btnNo", QStringLiteral("否"));
    ui.cancel = addButton(8, "msgBox_btnCancel", QStringLiteral("取消"));

    ui.mainLayout->addWidget(ui.titleBar);
    ui.mainLayout->addLayout(ui.contentLayout, 1);
    ui.mainLayout->addLayout(ui.buttonLayout);
}

void CMessageBoxPri::finish(int result)
{
    // Stored before close(), which ends exec(), after which the caller reads it. Closing by Escape
    // does not pass here, so m_result then keeps its earlier value.
    m_result = result;
    close();
}

void CMessageBoxPri::on_msgBox_btnClose_clicked()
{
    finish(0);
}

void CMessageBoxPri::on_msgBox_btnYes_clicked()
{
    finish(2);
}

void CMessageBoxPri::on_msgBox_btnOk_clicked()
{
    finish(1);
}

void CMessageBoxPri::on_msgBox_btnNo_clicked()
{
    finish(4);
}

void CMessageBoxPri::on_msgBox_btnCancel_clicked()
{
    finish(8);
}

bool CMessageBoxPri::event(QEvent* event)
{
    if (event->type() == QEvent::WinIdChange) {
        // The native window is new or replaced at this event, so the shadow is set up again each
        // time, settings included.
        m_shadow.Create(this);
        m_shadow.SetDarkness(50);
        m_shadow.SetSharpness(20);
        m_shadow.SetSize(11);
        m_shadow.SetPosition(0, 2);
    }
    return QDialog::event(event);
}

bool CMessageBoxPri::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_ui->titleBar)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_pressX = mouse->globalPos().x();
            m_pressY = mouse->globalPos().y();
            // The distance from the window's corner to the cursor, kept for the drag: a press at
            // (150, 110) on a window at (100, 100) gives (50, 10), and a move to (200, 160) then
            // puts the window at (150, 150).
            m_dragX = m_pressX - frameGeometry().x();
            m_dragY = m_pressY - frameGeometry().y();
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::MouseMove) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->buttons() & Qt::LeftButton) {
            QPoint target(mouse->globalPos().x() - m_dragX, mouse->globalPos().y() - m_dragY);
            if (QScreen* screen = QGuiApplication::primaryScreen()) {
                const QRect available = screen->availableGeometry();
                // Only the left and top edges hold the window: with an area starting at (0, 0), a
                // target of (-20, 40) becomes (0, 40), while one past the right or bottom edge
                // stays as it is.
                if (!available.contains(target)) {
                    target.setX(qMax(target.x(), available.left()));
                    target.setY(qMax(target.y(), available.top()));
                }
            }
            move(target);
        }
        m_pressX = mouse->globalPos().x();
        m_pressY = mouse->globalPos().y();
        event->accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
