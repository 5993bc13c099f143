#include "CTKSMainWindow.h"
#include "CTKSMainWindowParts.h"

#include "ApiService.h"
#include "AppHelper.h"
#include "AppStartup.h"
#include "CCardsIntroducePage.h"
#include "CFriendsImpl.h"
#include "CMsgChatPage.h"
#include "CPushButtonOnlineState.h"
#include "CTKSMainMenu.h"
#include "CTKSWebMainWindow.h"
#include "DesktopTools.h"
#include "ClassLogInfo.h"
#include "EventMessageReceiver.h"
#include "HVAvatar.h"
#include "HVConfiger.h"
#include "HVOssInterface.h"
#include "HVPlatform.h"
#include "HVUser.h"
#include "IContextService.h"
#include "LoggerView.h"
#include "MaskImages.h"
#include "PHPUpdater_wfn.h"
#include "ProgramWindows.h"
#include "PushMessageReceiver.h"
#include "SessionData.h"
#include "VipInfoExtBody.h"
#include "HVMineBrowser.h"
#include "PageStart.h"
#include "HVUnifiedToolsFrame.h"
#include "JsOperations.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using CTKSMainWindowParts::availableArea;
using CTKSMainWindowParts::contextService;
using CTKSMainWindowParts::kHeight;
using CTKSMainWindowParts::kWidth;
using CTKSMainWindowParts::loopExit;
using CTKSMainWindowParts::programLauncher;

namespace {

constexpr int kFlashIntervalMs = 300;

CTKSMainWindow* g_instance = nullptr;

// The signed-in user's own name from the login reply: the employee record
// beside it may carry another.
QString organTitle()
{
    const LoginRespBody login = SessionData::getLoginResp();
    if (login.organ.mode == 1)
        return login.user.staffName;
    return QStringLiteral("%1-%2").arg(login.user.staffName, login.organ.organName);
}

} // namespace

namespace CTKSMainWindowParts {

std::function<bool(const QString&, const QStringList&)>& programLauncher()
{
    static std::function<bool(const QString&, const QStringList&)> launcher
        = [](const QString& program, const QStringList& args) { return AppHelper::startDetached(program, args); };
    return launcher;
}

std::function<void(int)>& loopExit()
{
    static std::function<void(int)> exit = [](int code) { QCoreApplication::exit(code); };
    return exit;
}

QRect availableArea()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

IContextService* contextService()
{
    return HVPlatform::instance()->getContextService();
}

} // namespace CTKSMainWindowParts

CTKSMainWindow* CTKSMainWindow::instance()
{
    MaskImages::load();
    if (!g_instance) {
        // Its pages begin once its conversation list has filled.
        PageStart::instance()->hold();
        g_instance = new CTKSMainWindow;
        g_pMainWindow = g_instance;
        g_instance->initWindow();
    }
    return g_instance;
}

CTKSMainWindow* CTKSMainWindow::existingInstance()
{
    return g_instance;
}

void CTKSMainWindow::releaseInstance()
{
    delete g_instance;
    g_instance = nullptr;
}

void CTKSMainWindow::setProgramLauncher(std::function<bool(const QString&, const QStringList&)> launcher)
{
    programLauncher() = std::move(launcher);
}

void CTKSMainWindow::setLoopExit(std::function<void(int)> exit)
{
    loopExit() = std::move(exit);
}

CTKSMainWindow::CTKSMainWindow(QWidget* parent)
    : CHVWindowBase(parent)
{
    setWindowOpacity(0.99);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    setAttribute(Qt::WA_AlwaysShowToolTips);

    if (HVConfiger::instance()->enableDevTools()) {
        m_logAppender = new ClassLogInfo(this);
        m_loggerView = new LoggerView;
        connect(m_logAppender, &ClassLogInfo::dataChanged, this, &CTKSMainWindow::initLoggerData,
            Qt::QueuedConnection);
    }
    connect(EventMessageReceiver::instance(), &EventMessageReceiver::eventReceived, this,
        &CTKSMainWindow::onNotifyUIEvent);
    setStyleSheet(QStringLiteral("CTKSMainWindow{background-color:#f9fafc;border:0px;border-radius:6px;}"));
}

CTKSMainWindow::~CTKSMainWindow()
{
    qApp->removeEventFilter(this);
    if (CTKSMainMenu::mainWindow() == this)
        CTKSMainMenu::setMainWindow(nullptr);
    delete m_cardPopup;
    delete m_webMainWindow;
    g_webMainWindow = nullptr;
    delete m_loggerView;
    if (g_instance == this)
        g_instance = nullptr;
    if (g_pMainWindow == this)
        g_pMainWindow = nullptr;
}

void CTKSMainWindow::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("tks"));
    resize(832, 603);
    setWindowTitle(QStringLiteral("锦栈通"));
    const QString transparentFrame = QStringLiteral(".QFrame{border:0px;background-color:transparent;}");

    auto* horizontalLayout3 = new QHBoxLayout(this);
    horizontalLayout3->setSpacing(0);
    horizontalLayout3->setContentsMargins(0, 0, 0, 0);
    m_frameMain = new QFrame(this);
    m_frameMain->setObjectName(QStringLiteral("frameMain"));
    m_frameMain->setStyleSheet(transparentFrame);
    horizontalLayout3->addWidget(m_frameMain);
    auto* horizontalLayoutMain = new QHBoxLayout(m_frameMain);
    horizontalLayoutMain->setSpacing(0);
    horizontalLayoutMain->setContentsMargins(0, 0, 0, 0);
    m_frameTKSMain = new QFrame(m_frameMain);
    m_frameTKSMain->setObjectName(QStringLiteral("frameTKSMain"));
    m_frameTKSMain->setFrameShape(QFrame::StyledPanel);
    m_frameTKSMain->setFrameShadow(QFrame::Raised);
    m_frameTKSMain->setStyleSheet(transparentFrame);
    horizontalLayoutMain->addWidget(m_frameTKSMain);
    auto* horizontalLayout2 = new QHBoxLayout(m_frameTKSMain);
    horizontalLayout2->setSpacing(0);
    horizontalLayout2->setContentsMargins(0, 0, 0, 0);

    m_frameMainOption = new QFrame(m_frameTKSMain);
    m_frameMainOption->setObjectName(QStringLiteral("frameMainOption"));
    m_frameMainOption->setMinimumSize(50, 0);
    m_frameMainOption->setMaximumSize(50, 16777215);
    m_frameMainOption->setStyleSheet(QStringLiteral(".QFrame{border:0px;background-color:#324057;}"));
    m_frameMainOption->setFrameShape(QFrame::StyledPanel);
    m_frameMainOption->setFrameShadow(QFrame::Raised);
    horizontalLayout2->addWidget(m_frameMainOption);
    auto* verticalLayout = new QVBoxLayout(m_frameMainOption);
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 9);

    m_frameAccount = new QFrame(m_frameMainOption);
    m_frameAccount->setObjectName(QStringLiteral("frameAccount"));
    m_frameAccount->setMinimumHeight(124);
    m_frameAccount->setMaximumHeight(124);
    m_frameAccount->setStyleSheet(QStringLiteral(".QGroupBox{border:0px;background-color:transparent;}"));
    auto* gridLayout2 = new QGridLayout(m_frameAccount);
    gridLayout2->setHorizontalSpacing(0);
    gridLayout2->setVerticalSpacing(10);
    gridLayout2->setContentsMargins(2, 24, 2, 0);
    auto* horizontalLayout = new QHBoxLayout;
    horizontalLayout->setSpacing(0);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_labelAvter = new HVAvatar(m_frameAccount);
    m_labelAvter->setObjectName(QStringLiteral("labelAvter"));
    m_labelAvter->setFixedSize(40, 40);
    m_labelAvter->setCursor(Qt::PointingHandCursor);
    m_labelAvter->setStyleSheet(QStringLiteral("background:transparent;border:0px;"));
    horizontalLayout->addWidget(m_labelAvter);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    gridLayout2->addLayout(horizontalLayout, 0, 0);
    m_pushButtonOnlineState = new CPushButtonOnlineState(m_frameAccount);
    m_pushButtonOnlineState->setObjectName(QStringLiteral("pushButtonOnlineState"));
    m_pushButtonOnlineState->setFixedHeight(20);
    // The side bar is 50 pixels wide: the button takes the column it is given,
    // so its drop-down arrow is not pushed past the bar's edge.
    m_pushButtonOnlineState->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_pushButtonOnlineState->setCursor(Qt::PointingHandCursor);
    m_pushButtonOnlineState->setStyleSheet(
        QStringLiteral("QPushButton{color:#ffffff;font:12px;padding:0px 10px 0px 12px;border:0px;"
                       "background:transparent;}QPushButton:hover{background:#475669;}"
                       "QPushButton:pressed{background:#3c4b5f;}"));
    m_pushButtonOnlineState->setText(QStringLiteral("在线"));
    gridLayout2->addWidget(m_pushButtonOnlineState, 1, 0, 1, 2);
    gridLayout2->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 0, 1, 2);
    verticalLayout->addWidget(m_frameAccount);

    m_frameMenus = new QFrame(m_frameMainOption);
    m_frameMenus->setObjectName(QStringLiteral("frameMenus"));
    m_frameMenus->setFrameShape(QFrame::StyledPanel);
    m_frameMenus->setFrameShadow(QFrame::Raised);
    m_layoutMenus = new QVBoxLayout(m_frameMenus);
    m_layoutMenus->setObjectName(QStringLiteral("layoutMenus"));
    m_layoutMenus->setSpacing(0);
    m_layoutMenus->setContentsMargins(0, 0, 0, 0);
    verticalLayout->addWidget(m_frameMenus);
    verticalLayout->addItem(new QSpacerItem(20, 525, QSizePolicy::Minimum, QSizePolicy::Expanding));

    m_pushButtonLogout = new QPushButton(m_frameMainOption);
    m_pushButtonLogout->setObjectName(QStringLiteral("pushButtonLogout"));
    m_pushButtonLogout->setFixedHeight(30);
    m_pushButtonLogout->setCursor(Qt::PointingHandCursor);
    m_pushButtonLogout->setStyleSheet(QStringLiteral(
        "QPushButton{border:0px;background-image:url(:/Resources/mainmenu/menu.png);"
        "background-repeat:no-repeat;background-position:center;}"
        "QPushButton:hover{background-image:url(:/Resources/mainmenu/menu_hover.png);}"));
    m_pushButtonLogout->setToolTip(QStringLiteral("注销"));
    verticalLayout->addWidget(m_pushButtonLogout);
    m_label = new QLabel(QStringLiteral("设置"), m_frameMainOption);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setStyleSheet(QStringLiteral(".QLabel{border:0px;color:#ffffff;background:transparent;font:12px;}"));
    verticalLayout->addWidget(m_label);

    m_frameContent = new QFrame(m_frameTKSMain);
    m_frameContent->setObjectName(QStringLiteral("frameContent"));
    m_frameContent->setFrameShape(QFrame::NoFrame);
    horizontalLayout2->addWidget(m_frameContent);
    auto* gridLayout = new QGridLayout(m_frameContent);
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    m_controlMenu = new CTKSMainMenu(m_frameContent);
    m_controlMenu->setObjectName(QStringLiteral("controlMenu"));
    m_controlMenu->setFixedHeight(26);
    m_controlMenu->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_controlMenu->setStyleSheet(QStringLiteral("CTKSMainMenu{background-color:#ffffff;border:0px;}"));
    gridLayout->addWidget(m_controlMenu, 0, 0);
    m_stackedWidgetMainOption = new QStackedWidget(m_frameContent);
    m_stackedWidgetMainOption->setObjectName(QStringLiteral("stackedWidgetMainOption"));
    gridLayout->addWidget(m_stackedWidgetMainOption, 1, 0);

    m_pageMsgPage = new CMsgChatPage;
    m_pageMsgPage->setObjectName(QStringLiteral("pageMsgPage"));
    m_stackedWidgetMainOption->addWidget(m_pageMsgPage);
    m_pageMinePage = new HVMineBrowser(m_stackedWidgetMainOption);
    m_pageMinePage->setObjectName(QStringLiteral("pageMinePage"));
    m_stackedWidgetMainOption->addWidget(m_pageMinePage);
    m_stackedWidgetMainOption->setCurrentIndex(1);

    connect(m_pushButtonOnlineState, &QPushButton::clicked, this,
        &CTKSMainWindow::on_pushButtonOnlineState_clicked);
    connect(m_pushButtonLogout, &QPushButton::clicked, this, &CTKSMainWindow::on_pushButtonLogout_clicked);
}

void CTKSMainWindow::initWindow()
{
    const QRect area = availableArea();
    m_screenWidth = area.width();
    m_screenHeight = area.height();

    buildForm();
    qApp->installEventFilter(this);

    fixNormalSize();
    setGeometry((m_screenWidth - kWidth) / 2, (m_screenHeight - kHeight) / 2, kWidth, kHeight);

    CTKSMainMenu::setMainWindow(this);
    m_webMainWindow = new CTKSWebMainWindow;
    CTKSMainMenu::titleBars().removeAll(m_webMainWindow->mainMenu());
    m_webMainWindow->mainMenu()->setButtonsVisible(true, true);
    m_webMainWindow->attachTitleBar(true);
    g_webMainWindow = m_webMainWindow;
    // While the tools window is shown, pictures open inside this window.
    setImageViewerAreaSource([self = QPointer<CTKSMainWindow>(this)]() {
        if (!self || !self->m_webMainWindow || !self->m_webMainWindow->isVisible())
            return QRect();
        return self->geometry().adjusted(10, 10, -10, -10);
    });

    m_labelAvter->setFixedSize(40, 40);
    m_flashTimer = new QTimer(this);
    m_flashTimer->setInterval(kFlashIntervalMs);
    connect(m_flashTimer, &QTimer::timeout, this, &CTKSMainWindow::on_reflushWinow);

    m_controlMenu->setMainStyle(true);
    m_controlMenu->installEventFilter(this);
    m_controlMenu->setIcon(QString());
    m_controlMenu->setTitle(organTitle(), QStringLiteral("QLabel{font:12px;color:#999999;border:0px;}"));

    m_frameMainOption->installEventFilter(this);
    m_pageMsgPage->installEventFilter(this);
    m_pageMinePage->installEventFilter(this);

    connect(ApiService::instance(), &ApiService::setReturnMessage, this, &CTKSMainWindow::onAppRemoteLogin);
    HVOssInterface::GetInstance()->RegisterEvent(
        this, "1OnDownloadMenuIconFinished(const HVFileInfo&, uint)", RegDownloadFinished);
    connect(CFriendsImpl::instance(), &CFriendsImpl::sgImageDownloaded, this, &CTKSMainWindow::onUpdateAvatar);
    connect(PushMessageReceiver::instance(), &PushMessageReceiver::messageReceived, this,
        &CTKSMainWindow::on_pushMessage);

    UserInfo user = SessionData::getUserInfo();
    if (user.workStatus == 0) {
        user.workStatus = SessionData::isCustomerService() ? 2 : 1;
        SessionData::setUserInfo(user);
    }

    refreshOnlineState();
    initAccountData();
    buildLeftMenu();
}

void CTKSMainWindow::fixNormalSize()
{
    setMinimumSize(kWidth, kHeight);
    setMaximumSize(kWidth, kHeight);
    m_frameMain->setFixedHeight(kHeight);
}

void CTKSMainWindow::initAccountData()
{
    CFriendsImpl::instance()->requestOrganInfo(SessionData::getUserInfo().organID);
    IContextService* context = contextService();
    HVUser* me = context ? context->GetMySelf() : nullptr;
    if (me) {
        CFriendsImpl* pictures = CFriendsImpl::instance();
        me->setAvatar(pictures->getImagePath(CFriendsImpl::UserAvatar, QString::number(me->getExtID()), QString()));
        // Logos the first screens show, fetched ahead.
        pictures->getImagePath(CFriendsImpl::OrganLogo, me->getOrgId(), QString());
        const int referrer = me->getExtendParam(QStringLiteral("referrerOrgan"), QStringLiteral("business")).toInt();
        if (referrer > 0)
            pictures->getImagePath(CFriendsImpl::OrganLogo, QString::number(referrer), QString());
    }
    refreshOwnAvatar();
    connect(PHPUpdater_wfn::instance(), &PHPUpdater::updateFinish, this, &CTKSMainWindow::onPhpUpdateFinished,
        Qt::UniqueConnection);
    PHPUpdater_wfn::instance()->start();
}

void CTKSMainWindow::refreshOwnAvatar()
{
    IContextService* context = contextService();
    HVUser* me = context ? context->GetMySelf() : nullptr;
    if (me)
        m_labelAvter->setAvatar(HVAvatar::User, { me->getID() });
}
