/*
 * Builds a title bar and turns its button clicks into calls on a CHVWindowBase. The bars share two
 * statics: the main window, set through setMainWindow, and the list of living bars, which the
 * constructor joins and the destructor leaves. Minimise, maximise, restore and close go through
 * target(), which picks the main window or, for an attached bar, the window the main window
 * reports as attached; if there is none, the click reaches no window. The constructor applies the
 * tools style, and setMainStyle(true) then restyles the bar for the main window.
 */
#include "CTKSMainMenu.h"

#include "CHVWindowBase.h"
#include "EventMessageReceiver.h"
#include "HVConfiger.h"
#include "HVEventMessage.h"
#include "QIconPushButton.h"
#include "SessionData.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QSpacerItem>
#include <QUrl>

namespace {

constexpr auto kWebMenu = ":/Resources/mainmenu/sysMenu/webMenu/";
constexpr auto kToolsButtonStyle =
    "QPushButton{border:0px;background-color:transparent;}QPushButton:hover{background-color:#459FE2;}";
constexpr int kIconSize = 14;
constexpr uint kAppEventReportOperation = 1019;
constexpr uint kHelpOperation = 4;

QString webIcon(const char* name)
{
    // The path is plain ASCII, but the file names contain Chinese characters and must be read as
    // UTF-8.
    return QString::fromLatin1(kWebMenu) + QString::fromUtf8(name);
}

void setIconAll(QIconPushButton* button, const QString& icon)
{
    // SetIcon takes three pictures; passing one for all of them keeps the icon the same whichever
    // of them is shown.
    button->SetIcon(icon, icon, icon, kIconSize);
}

QPointer<CHVWindowBase>& mainWindowRef()
{
    // A QPointer turns null when the window is destroyed, so mainWindow() then gives null and the
    // window buttons do nothing instead of calling a dead object.
    static QPointer<CHVWindowBase> window;
    return window;
}

// The parent owns the button, and the object name lets style sheets and findChild reach it. hand
// is false for the hotline, which has no click handler here.
QIconPushButton* makeButton(QWidget* parent, const char* name, int width, bool hand = true)
{
    auto* button = new QIconPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(width, 26);
    if (hand)
        button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

CTKSMainMenu::CTKSMainMenu(QWidget* parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("tksmenu"));
    // Its owners colour the bar through a style sheet on this class.
    setAttribute(Qt::WA_StyledBackground, true);
    resize(500, 28);
    auto* gridLayout = new QGridLayout(this);
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("frame"));
    m_frame->setFrameShape(QFrame::NoFrame);
    m_frame->setFrameShadow(QFrame::Raised);
    gridLayout->addWidget(m_frame, 0, 0);
    auto* horizontalLayout = new QHBoxLayout(m_frame);
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    m_frameMain = new QFrame(m_frame);
    m_frameMain->setObjectName(QStringLiteral("frameMain"));
    m_frameMain->setFrameShape(QFrame::NoFrame);
    m_frameMain->setFrameShadow(QFrame::Raised);
    horizontalLayout->addWidget(m_frameMain);
    m_horizontalLayoutMain = new QHBoxLayout(m_frameMain);
    m_horizontalLayoutMain->setSpacing(4);

    m_labelIcon = new QLabel(m_frameMain);
    m_labelIcon->setObjectName(QStringLiteral("labelIcon"));
    m_labelIcon->setFixedSize(26, 26);
    m_labelTitle = new QLabel(m_frameMain);
    m_labelTitle->setObjectName(QStringLiteral("labelTitle"));
    m_labelTitle->setStyleSheet(
        QStringLiteral(".QLabel{border:0px;color:white;background:transparent;font:14px;}"));
    m_pushButtonCall = makeButton(m_frameMain, "pushButtonCall", 105, false);
    m_pushButtonHelp = makeButton(m_frameMain, "pushButtonHelp", 70);
    m_pushButtonHelp->setFlat(false);
    m_pushButtonSmartLayout = makeButton(m_frameMain, "pushButtonSmartLayout", 75);
    m_pushButtonSmartLayout->setContentsMargins(5, 0, 5, 0);
    m_pushButtonSmartLayout->setToolTip(QStringLiteral("智能布局"));
    m_pushButtonMin = makeButton(m_frameMain, "pushButtonMin", 34);
    m_pushButtonMin->setToolTip(QStringLiteral("最小化"));
    m_pushButtonRestoreMax = makeButton(m_frameMain, "pushButtonRestoreMax", 34);
    m_pushButtonRestoreMax->setCheckable(true);
    m_pushButtonClose = makeButton(m_frameMain, "pushButtonClose", 34);
    m_pushButtonClose->setToolTip(QStringLiteral("关闭"));

    m_horizontalLayoutMain->addWidget(m_labelIcon);
    m_horizontalLayoutMain->addWidget(m_labelTitle);
    m_horizontalLayoutMain->addItem(new QSpacerItem(534, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_horizontalLayoutMain->addWidget(m_pushButtonCall);
    m_horizontalLayoutMain->addWidget(m_pushButtonHelp);
    m_horizontalLayoutMain->addWidget(m_pushButtonSmartLayout);
    m_horizontalLayoutMain->addWidget(m_pushButtonMin);
    m_horizontalLayoutMain->addWidget(m_pushButtonRestoreMax);
    m_horizontalLayoutMain->addWidget(m_pushButtonClose);
    m_horizontalLayoutMain->setContentsMargins(10, 0, 0, 0);

    // These slots are connected by hand. Their names also fit QMetaObject::connectSlotsByName, so
    // calling that on this widget too would run them twice per click.
    connect(m_pushButtonMin, &QPushButton::clicked, this, &CTKSMainMenu::on_pushButtonMin_clicked);
    connect(m_pushButtonRestoreMax, &QPushButton::clicked, this, &CTKSMainMenu::on_pushButtonRestoreMax_clicked);
    connect(m_pushButtonClose, &QPushButton::clicked, this, &CTKSMainMenu::on_pushButtonClose_clicked);
    connect(m_pushButtonSmartLayout, &QPushButton::clicked, this, &CTKSMainMenu::on_pushButtonSmartLayout_clicked);
    connect(m_pushButtonHelp, &QPushButton::clicked, this, &CTKSMainMenu::on_pushButtonHelp_clicked);

    // This hides the hotline and help buttons and sets the icons. The restore and smart layout
    // buttons, hidden below, stay so until an owner shows them through setButtonsVisible or their
    // single setters.
    setMainStyle(false);
    m_pushButtonRestoreMax->setChecked(false);
    m_pushButtonRestoreMax->setToolTip(QStringLiteral("最大化"));
    m_pushButtonRestoreMax->hide();
    m_pushButtonSmartLayout->hide();
    m_attached = false;
    if (!titleBars().contains(this))
        titleBars().append(this);
}

CTKSMainMenu::~CTKSMainMenu()
{
    // The list holds plain pointers, so a bar that stayed in it after its destruction would leave
    // a dangling entry for the code that walks the list.
    titleBars().removeAll(this);
}

QVector<CTKSMainMenu*>& CTKSMainMenu::titleBars()
{
    static QVector<CTKSMainMenu*> bars;
    return bars;
}

void CTKSMainMenu::setMainWindow(CHVWindowBase* window)
{
    mainWindowRef() = window;
}

CHVWindowBase* CTKSMainMenu::mainWindow()
{
    return mainWindowRef().data();
}

// false styles the smart layout, minimise, restore and close buttons for the tools look and hides
// hotline and help. true restyles the frame, hotline, help, minimise and close, and leaves the
// restore and smart layout buttons as the constructor's false call set them.
void CTKSMainMenu::setMainStyle(bool main)
{
    if (!main) {
        m_pushButtonCall->hide();
        m_pushButtonHelp->hide();
        const QString tools = QString::fromLatin1(kToolsButtonStyle);
        setIconAll(m_pushButtonSmartLayout, webIcon("智能布局.png"));
        const QString white = QStringLiteral("QLabel{color:#FFFFFF;font:12px;border:0px;background-color:transparent;}");
        m_pushButtonSmartLayout->SetText(QStringLiteral("智能布局"), white, white, white);
        m_pushButtonSmartLayout->setStyleSheet(tools);
        setIconAll(m_pushButtonMin, webIcon("最小化.png"));
        m_pushButtonMin->setStyleSheet(tools);
        setIconAll(m_pushButtonRestoreMax, webIcon("最大化.png"));
        m_pushButtonRestoreMax->setStyleSheet(tools);
        setIconAll(m_pushButtonClose, webIcon("关闭.png"));
        m_pushButtonClose->setStyleSheet(tools);
        return;
    }
    m_frameMain->setStyleSheet(QStringLiteral(
        ".QFrame{font:12px;color:#999999;background-color:transparent;border-bottom:1px solid #E8E9ED;}"));

    const QString callStyle = QStringLiteral("QLabel{border:0px;background-color:transparent;color:#737373;font:12px;}");
    setIconAll(m_pushButtonCall, QStringLiteral(":/Resources/mainmenu/sysMenu/hotNumber.png"));
    // A configured single group replaces the default hotline with the session's service phone and
    // hides the help button. Both values are read during this call, so a later change shows after
    // another call.
    const bool singleGroup = !HVConfiger::instance()->getSingleGroup().isEmpty();
    const QString hotline = singleGroup ? SessionData::getServicePhone() : QString::fromLatin1(kDefaultHotline);
    m_pushButtonCall->SetText(hotline, callStyle, callStyle, callStyle);
    m_pushButtonCall->setStyleSheet(QStringLiteral("QPushButton{border: 0px;}"));
    m_pushButtonCall->show();

    m_pushButtonHelp->SetIcon(QStringLiteral(":/Resources/mainmenu/sysMenu/help_nor.png"),
        QStringLiteral(":/Resources/mainmenu/sysMenu/help_hov.png"),
        QStringLiteral(":/Resources/mainmenu/sysMenu/help_pre.png"), kIconSize);
    m_pushButtonHelp->SetText(QStringLiteral("帮助中心"),
        QStringLiteral("QLabel{border: 0px;background-color:transparent;color: #209ffc;font:12px;}"),
        QStringLiteral("QLabel{ background-color:transparent; color: #209ffc; text-decoration:underline; font:12px;}"),
        QStringLiteral("QLabel{ background-color:transparent; color: #1d9efc; text-decoration:underline; font:12px;}"));
    m_pushButtonHelp->setStyleSheet(QStringLiteral("QPushButton{border: 0px;}"));
    m_pushButtonHelp->setVisible(!singleGroup);

    setIconAll(m_pushButtonMin, QStringLiteral(":/Resources/mainmenu/sysMenu/min.png"));
    m_pushButtonMin->setStyleSheet(QStringLiteral(
        "QPushButton{border:0px;background-color:transparent;}QPushButton:hover{background-color:#E1E3E7;}"));
    m_pushButtonClose->SetIcon(
        QStringLiteral(":/Resources/mainmenu/sysMenu/close.png"), webIcon("关闭.png"), webIcon("关闭.png"), kIconSize);
    m_pushButtonClose->setStyleSheet(
        QStringLiteral("QPushButton{border:0px;background-color:transparent;}QPushButton:hover{background-color:red;}"));
}

void CTKSMainMenu::setMaximizedState(bool maximized)
{
    // setChecked emits toggled but not clicked, so on_pushButtonRestoreMax_clicked does not run
    // and the window that passes on its state is not told to maximise again.
    m_pushButtonRestoreMax->setChecked(maximized);
    m_pushButtonRestoreMax->setToolTip(maximized ? QStringLiteral("还原") : QStringLiteral("最大化"));
}

void CTKSMainMenu::setButtonsVisible(bool restoreMax, bool smartLayout)
{
    m_pushButtonRestoreMax->setVisible(restoreMax);
    m_pushButtonSmartLayout->setVisible(smartLayout);
}

void CTKSMainMenu::setTitle(const QString& text, const QString& styleSheet)
{
    // An empty style sheet keeps the one in force, at first the white 14-pixel text set by the
    // constructor.
    if (!styleSheet.isEmpty())
        m_labelTitle->setStyleSheet(styleSheet);
    m_labelTitle->setText(text);
}

void CTKSMainMenu::setIcon(const QString& path)
{
    if (path.isEmpty()) {
        m_labelIcon->hide();
        return;
    }
    m_labelIcon->setPixmap(QPixmap(path));
    m_labelIcon->show();
}

void CTKSMainMenu::addWidget(QWidget* widget)
{
    // Lands at the right end, after the close button. The layout makes the widget a child of
    // m_frameMain, which then owns it.
    m_horizontalLayoutMain->addWidget(widget);
}

void CTKSMainMenu::insertWidget(int index, QWidget* widget)
{
    // The index counts every layout item, hidden buttons and the spacer included: icon 0, title 1,
    // spacer 2, hotline 3, up to close at 8 in a fresh bar. So index 3 puts a widget between the
    // spacer and the hotline; a negative index appends.
    m_horizontalLayoutMain->insertWidget(index, widget);
}

void CTKSMainMenu::setCloseVisible(bool visible)
{
    m_pushButtonClose->setVisible(visible);
}

void CTKSMainMenu::setRestoreMaxVisible(bool visible)
{
    m_pushButtonRestoreMax->setVisible(visible);
}

void CTKSMainMenu::setSmartLayoutVisible(bool visible)
{
    m_pushButtonSmartLayout->setVisible(visible);
}

void CTKSMainMenu::setMainFrameVisible(bool visible)
{
    m_frameMain->setVisible(visible);
}

CHVWindowBase* CTKSMainMenu::target() const
{
    CHVWindowBase* main = mainWindow();
    if (!m_attached)
        return main;
    // dynamic_cast gives null both when nothing is attached and when the attached window is not a
    // CHVWindowBase; the callers test for it.
    return main ? dynamic_cast<CHVWindowBase*>(main->getAttachedWindow()) : nullptr;
}

void CTKSMainMenu::on_pushButtonMin_clicked()
{
    if (CHVWindowBase* window = target())
        window->minimizeWindow();
}

void CTKSMainMenu::on_pushButtonRestoreMax_clicked(bool checked)
{
    CHVWindowBase* window = target();
    // A checkable button flips before it emits clicked, so checked is the new state: a click on a
    // bar that is not maximised arrives with true, maximises the window and switches to the
    // restore icon. The tooltip is left to setMaximizedState.
    if (checked) {
        if (window)
            window->maximizeWindow();
        setIconAll(m_pushButtonRestoreMax, webIcon("还原.png"));
    } else {
        if (window)
            window->restoreWindow();
        setIconAll(m_pushButtonRestoreMax, webIcon("最大化.png"));
    }
}

void CTKSMainMenu::on_pushButtonClose_clicked()
{
    if (CHVWindowBase* window = target())
        window->closeWindow();
}

void CTKSMainMenu::on_pushButtonSmartLayout_clicked(bool)
{
    // Uses mainWindow() and not target(), so from an attached bar too the call goes to the main
    // window.
    if (CHVWindowBase* window = mainWindow())
        window->smartLayout();
}

void CTKSMainMenu::on_pushButtonHelp_clicked()
{
    if (m_attached)
        return;
    HVEventMessage msg;
    msg.setOptionEnum(kHelpOperation);
    // The event goes out before the address is checked, so the click is reported even when no page
    // opens.
    EventMessageReceiver::instance()->sendEvent(kAppEventReportOperation, msg);
    // The address comes from the server: only web pages go to the browser.
    const QUrl url(SessionData::getHelpCenterUrl());
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        QDesktopServices::openUrl(url);
}
