#include "CTKSMainWindow.h"

#include "ApiResponse.h"
#include "ApiService.h"
#include "AppHelper.h"
#include "AppStartup.h"
#include "BackgroundWorker.h"
#include "CCardsIntroducePage.h"
#include "CDebugMsgDlg.h"
#include "CFriendsImpl.h"
#include "CMsgChatPage.h"
#include "CHVMessageBox.h"
#include "CPushButtonOnlineState.h"
#include "CTKSAboutWnd.h"
#include "CTKSMainMenu.h"
#include "CTKSWebMainWindow.h"
#include "DesktopTools.h"
#include "ClassLogInfo.h"
#include "EventMessageReceiver.h"
#include "GlobalShortcut.h"
#include "HVAvatar.h"
#include "HVConfiger.h"
#include "HVLoginInfo.h"
#include "HVMessage.h"
#include "HVOssInterface.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "HvPaths.h"
#include "IContextService.h"
#include "IImAccountService.h"
#include "LoggerView.h"
#include "MaskImages.h"
#include "MessageBoxGate.h"
#include "PHPUpdater_wfn.h"
#include "PushMessageReceiver.h"
#include "QIconMenuButton.h"
#include "QuickReplyFrequencyBody.h"
#include "SessionData.h"
#include "UserFiles.h"
#include "VipInfoExtBody.h"
#include "HVMineBrowser.h"
#include "HVUnifiedToolsFrame.h"
#include "JsOperations.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopWidget>
#include <QEventLoop>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int kWidth = 850;
constexpr int kHeight = 720;
constexpr int kSignOffWaitMs = 300;
constexpr int kUploadWaitMs = 1000;
constexpr int kFlashIntervalMs = 300;
constexpr qint64 kFlashSeconds = 3;
constexpr int kToolsMinWidth = 1000;
constexpr unsigned kAltBit = 1;
constexpr unsigned kKeyY = 89;
constexpr unsigned kKeyH = 72;
constexpr auto kMineScript = "window.jsBundle.openMineMenu('%1');";
constexpr auto kMenuButtonChecked = "QPushButton{border:0px;padding-top:35px;padding-bottom:10px;"
                                    "background-color:#20a0ff;}";
constexpr auto kMenuButtonStyle
    = "QPushButton{border:0px;padding-top:35px;padding-bottom:10px;background-color:transparent;}"
      "QPushButton:hover{border:0px;padding-top:35px;padding-bottom:10px;background-color:#475669;}"
      "QPushButton:pressed{border:0px;padding-top:35px;padding-bottom:10px;}"
      "QPushButton:disabled{border:0px;padding-top:35px;padding-bottom:10px;background-color:#475669;}"
      "QPushButton:checked{border:0px;padding-top:35px;padding-bottom:10px;background-color:#20a0ff;}";
constexpr auto kMenuTextStyle = "QLabel{font:12px; color:#ffffff;}";

CTKSMainWindow* g_instance = nullptr;

std::function<bool(const QString&, const QStringList&)>& programLauncher()
{
    static std::function<bool(const QString&, const QStringList&)> launcher
        = [](const QString& program, const QStringList& args) {
              AppHelper::closeDescriptorsOnExec();
              return QProcess::startDetached(program, args, QCoreApplication::applicationDirPath());
          };
    return launcher;
}

std::function<void(int)>& loopExit()
{
    static std::function<void(int)> exit = [](int code) { QCoreApplication::exit(code); };
    return exit;
}

// Set once the service's "300" code has restarted the program.
bool g_code300Handled = false;

struct BuiltInIcons
{
    const char* normal;
    const char* hover;
};

BuiltInIcons builtInIcons(const QString& link)
{
    static const QMap<QString, BuiltInIcons> icons{
        { QStringLiteral("tkMsg"), { ":/Resources/mainmenu/message.png", ":/Resources/mainmenu/message_on.png" } },
        { QStringLiteral("tkMine"), { ":/Resources/mainmenu/mine.png", ":/Resources/mainmenu/mine_on.png" } },
        { QStringLiteral("tkBusinees"), { ":/Resources/mainmenu/tools.png", ":/Resources/mainmenu/tools_on.png" } },
        { QStringLiteral("logistics_sendindex"),
            { ":/Resources/mainmenu/menu_kst.png", ":/Resources/mainmenu/menu_kst_on.png" } },
        { QStringLiteral("b_findSaler"),
            { ":/Resources/mainmenu/menu_zsj.png", ":/Resources/mainmenu/menu_zsj_on.png" } },
        { QStringLiteral("valuation_index"),
            { ":/Resources/mainmenu/5008_nor.png", ":/Resources/mainmenu/5008_hover.png" } },
    };
    return icons.value(link, { ":/Resources/mainmenu/goods.png", ":/Resources/mainmenu/goods_on.png" });
}

// The normal-state icon sits beside the hover one, with "_un" before the
// file name's extension; a dot of the host name is no extension.
QString unIconUrl(const QString& url)
{
    const int query = url.indexOf(QLatin1Char('?'));
    const int end = query < 0 ? url.size() : query;
    const int slash = url.lastIndexOf(QLatin1Char('/'), end - 1);
    const int dot = url.lastIndexOf(QLatin1Char('.'), end - 1);
    if (dot < 0 || dot < slash || (slash < 0 && url.contains(QLatin1String("://"))))
        return url;
    return url.left(dot) + QStringLiteral("_un") + url.mid(dot);
}

QRect availableArea()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// Runs fn on the global pool and keeps the event loop turning until it has
// finished or, with a bound, until maxMs have passed.
class PoolWait : public QObject
{
public:
    void run(std::function<void()> fn, int maxMs)
    {
        QEventLoop loop;
        m_loop = &loop;
        BackgroundWorker::instance()->start(
            [fn = std::move(fn)]() -> void* {
                fn();
                return nullptr;
            },
            this, &PoolWait::done);
        if (maxMs >= 0)
            QTimer::singleShot(maxMs, &loop, &QEventLoop::quit);
        if (!m_done)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        m_loop = nullptr;
    }

    void done(void*)
    {
        m_done = true;
        if (m_loop)
            m_loop->quit();
    }

private:
    QEventLoop* m_loop = nullptr;
    bool m_done = false;
};

void signOff(int status)
{
    ApiResponse<void*> reply;
    ApiService::instance()->logout(status, &reply);
}

QString organTitle()
{
    const LoginRespBody login = SessionData::getLoginResp();
    if (login.organ.mode == 1)
        return login.organEmployee.staffName;
    return QStringLiteral("%1-%2").arg(login.organEmployee.staffName, login.organ.organName);
}

IContextService* contextService()
{
    return HVPlatform::instance()->getContextService();
}

// The engine's input widget sits inside its view.
bool isInsideWebPage(const QObject* object)
{
    for (; object; object = object->parent()) {
        if (object->inherits("QWebEngineView"))
            return true;
    }
    return false;
}

} // namespace

CTKSMainWindow* CTKSMainWindow::instance()
{
    MaskImages::load();
    if (!g_instance) {
        g_instance = new CTKSMainWindow;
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

bool CTKSMainWindow::isMembershipLocked(const VipInfoExt& vip)
{
    return vip.status == 2 || (vip.status == 1 && vip.grade != QLatin1String("30"));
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

void CTKSMainWindow::buildLeftMenu()
{
    const QList<AppMenu> entries = SessionData::getAppMenuRoot().pcLeft;
    m_iconFolder = getUserFileDir(QStringLiteral("menuIcon"));
    m_buttonsByCode.clear();
    m_menuGroup = new QButtonGroup(this);
    m_menuGroup->setExclusive(true);

    for (const AppMenu& entry : entries) {
        auto* button = new QIconMenuButton(m_frameMenus);
        button->setFixedSize(50, 60);
        button->setContentsMargins(0, 5, 0, 5);
        button->SetStyleSheet(QString::fromLatin1(kMenuButtonStyle));
        const QString textStyle = QString::fromLatin1(kMenuTextStyle);
        button->SetText(entry.name, textStyle, textStyle, textStyle);
        button->setObjectName(entry.code);
        m_buttonsByCode[entry.code] = button;

        // Menu codes come from the server and name local files.
        if (!entry.pcIcon.isEmpty() && !m_iconFolder.isEmpty() && isSafePathComponent(entry.code)) {
            const QString normalPath = m_iconFolder + QLatin1Char('/') + entry.code + QStringLiteral("_nor.png");
            const QString hoverPath = m_iconFolder + QLatin1Char('/') + entry.code + QStringLiteral("_hover.png");
            const QList<QPair<QString, QString>> downloads{ { normalPath, unIconUrl(entry.pcIcon) },
                { hoverPath, entry.pcIcon } };
            for (const auto& download : downloads) {
                HVFileInfo info;
                info.setFile(download.first);
                info.local_path = download.first;
                info.key_id = download.first;
                info.url = download.second;
                HVOssInterface::GetInstance()->AddTask(info, TaskDownload, TaskPriorNormal);
            }
        } else if (entry.pcIcon.isEmpty()) {
            const BuiltInIcons icons = builtInIcons(entry.pcLink);
            const QString hover = QString::fromLatin1(icons.hover);
            button->SetIcon(QString::fromLatin1(icons.normal), hover, hover, 30);
        }
        m_buttonsByLink[entry.pcLink] = button;
        m_layoutMenus->addWidget(button);

        if (entry.pcLink == QLatin1String("tkMsg") || entry.pcLink == QLatin1String("tkFriends")
            || entry.pcLink == QLatin1String("tkMine")) {
            button->setCheckable(true);
            m_menuGroup->addButton(button);
            if (entry.pcLink == QLatin1String("tkMsg"))
                connect(button, &QIconMenuButton::sgDoubleClick, this, &CTKSMainWindow::OnMsgDoubleClick);
        }
        const QString code = entry.code;
        const QString link = entry.mode != 0 ? entry.toolsPcLink : entry.pcLink;
        connect(button, &QPushButton::clicked, this, [this, code, link] {
            reportOperation(1, code);
            onMenuChange(link, QVariantMap());
            refreshMenuButtons();
        });
    }
    selectMenu(QStringLiteral("tkMsg"));
}

void CTKSMainWindow::selectMenu(const QString& link)
{
    auto* button = qobject_cast<QIconMenuButton*>(m_buttonsByLink.value(link));
    if (!button)
        return;
    button->SetChecked(true);
    onMenuChange(link, QVariantMap());
    refreshMenuButtons();
}

void CTKSMainWindow::refreshMenuButtons()
{
    for (QWidget* widget : qAsConst(m_buttonsByLink)) {
        auto* button = qobject_cast<QIconMenuButton*>(widget);
        if (button && !button->isChecked())
            button->SetChecked(false);
    }
}

bool CTKSMainWindow::menuLocked() const
{
    return isMembershipLocked(SessionData::getVipInfo());
}

void CTKSMainWindow::onMenuChange(QString link, QVariantMap)
{
    if (menuLocked()) {
        m_frameMenus->setEnabled(false);
        if (auto* mine = qobject_cast<QIconMenuButton*>(m_buttonsByLink.value(QStringLiteral("tkMine"))))
            mine->SetChecked(true);
        m_stackedWidgetMainOption->setCurrentIndex(1);
        runInMinePage(QString::fromLatin1(kMineScript).arg(QStringLiteral("mine_personage")));
        return;
    }
    if (link == QLatin1String("tkMsg")) {
        m_stackedWidgetMainOption->setCurrentIndex(0);
    } else if (link == QLatin1String("tkFriends")) {
        // No page of its own.
    } else if (link == QLatin1String("tkMine")) {
        m_stackedWidgetMainOption->setCurrentIndex(1);
    } else if (link == QLatin1String("tkBusinees")) {
        showWebMainWindow();
    } else {
        showWebMainWindow();
        runInToolsPage(makeOpenTabScriptForType(link));
    }
}

void CTKSMainWindow::runInMinePage(const QString& script)
{
    m_pageMinePage->executeJavaScript(script);
}

void CTKSMainWindow::runInToolsPage(const QString& script)
{
    m_webMainWindow->webToolsPage()->executeJavaScript(script);
}

void CTKSMainWindow::OnMsgDoubleClick()
{
    IContextService* context = contextService();
    if (!context)
        return;
    HVSession* best = nullptr;
    for (void* item : context->GetSpecificList(QStringLiteral("Session"))) {
        auto* session = static_cast<HVSession*>(item);
        if (!session || session->getInc() == 0 || session->getLastTime() == 0)
            continue;
        if (!best || session->getLastTime() > best->getLastTime())
            best = session;
    }
    if (!best)
        return;
    HVEventMessage msg;
    msg.setID(best->getID());
    EventMessageReceiver::instance()->sendEvent(AppEventShowMessagePage, msg);
}

void CTKSMainWindow::showWebMainWindow()
{
    if (!m_webMainWindow->isVisible()) {
        m_webMainWindow->setVisible(true);
        m_webMainWindow->raise();
        if (!m_webWindowShownOnce) {
            m_webMainWindow->restoreWindow();
            m_webWindowShownOnce = true;
        }
        m_webMainWindow->updateShadow();
    }
    m_webMainWindow->activateWindow();
    if (m_webMainWindow->windowState() & Qt::WindowMinimized)
        m_webMainWindow->setWindowState(Qt::WindowNoState);
}

void CTKSMainWindow::OnDownloadMenuIconFinished(const HVFileInfo& file, uint ret)
{
    if (ret != 200 || m_iconFolder.isEmpty())
        return;
    const QString path = file.local_path.isEmpty() ? file.absoluteFilePath() : file.local_path;
    if (!path.startsWith(m_iconFolder))
        return;
    for (auto it = m_buttonsByCode.cbegin(); it != m_buttonsByCode.cend(); ++it) {
        const QString normalPath = m_iconFolder + QLatin1Char('/') + it.key() + QStringLiteral("_nor.png");
        const QString hoverPath = m_iconFolder + QLatin1Char('/') + it.key() + QStringLiteral("_hover.png");
        if (path == normalPath || path == hoverPath)
            it.value()->SetIcon(normalPath, hoverPath, hoverPath, 30);
    }
}

// ---- Event handling ---------------------------------------------------------

void CTKSMainWindow::onNotifyUIEvent(uint type, HVEventMessage msg)
{
    switch (type) {
    case 1:
    case 7:
    case 8:
    case 9:
        refreshOnlineState();
        return;
    case 10:
        CHVMessageBox::information(
            this, QStringLiteral("提示"), QStringLiteral("您的账号在其他电脑上登录，您将退出系统！"), CHVMessageBox::Ok);
        restartApp(false, false);
        return;
    case 16: {
        const QString sessionId = msg.getID();
        const QString messageId = msg.getInfoString();
        IContextService* context = contextService();
        if (sessionId.isEmpty() || messageId.isEmpty() || !context)
            return;
        HVMessage* message = context->GetHVMessage(sessionId, messageId);
        HVUser* me = context->GetMySelf();
        if (message && (!me || message->getSenderId() != me->getID()) && message->getIsShow())
            on_startflushWindow();
        return;
    }
    case AppEventShowMessagePage:
        restoreWindow();
        raise();
        selectMenu(QStringLiteral("tkMsg"));
        return;
    case AppEventActivateMainWindow:
        activateWindow();
        return;
    case AppEventSetMessageCount:
        if (auto* button = qobject_cast<QIconMenuButton*>(m_buttonsByLink.value(QStringLiteral("tkMsg"))))
            button->SetMsgNum(msg.getInfoString().toInt());
        return;
    case AppEventOpenWebRoute:
        showWebMainWindow();
        if (!msg.getInfoString().isEmpty())
            runInToolsPage(msg.getInfoString());
        return;
    case AppEventOpenMineRoute:
        activateWindow();
        selectMenu(QStringLiteral("tkMine"));
        if (!msg.getInfoString().isEmpty())
            runInMinePage(msg.getInfoString());
        return;
    case AppEventShowFriends:
        activateWindow();
        if (auto* button = qobject_cast<QIconMenuButton*>(m_buttonsByLink.value(QStringLiteral("tkFriends")))) {
            button->SetChecked(true);
            onMenuChange(QStringLiteral("tkFriends"), { { QStringLiteral("showOffline"), true } });
            refreshMenuButtons();
        }
        return;
    case AppEventOpenEnterpriseSetup:
        onHotKey(msg.getOptionEnum(), msg.getInfoString().toUInt());
        return;
    case AppEventRestart:
        restartApp(msg.getInfoString().toInt() != 0, false);
        return;
    case AppEventReportOperation:
        reportOperation(int(msg.getOptionEnum()), msg.getInfoString());
        return;
    case AppEventRefreshVipInfo:
        reloadVipInfo();
        return;
    case AppEventOpenPersonalInfo:
        jumpToMyVip();
        return;
    case AppEventOpenMineMenu:
        openPersonalMode();
        return;
    case AppEventOpenWordManage:
        openWordManage(msg.getInfoString().toInt());
        return;
    case AppEventOpenMyIntegral:
        openMyIntegral();
        return;
    default:
        return;
    }
}

void CTKSMainWindow::restartApp(bool reportOffline, bool relogin)
{
    if (reportOffline) {
        PoolWait wait;
        wait.run([] { signOff(-1); }, kSignOffWaitMs);
    }
    RestartTicket ticket;
    if (relogin) {
        ticket.present = true;
        ticket.token = SessionData::getAccessToken();
        IContextService* context = contextService();
        HVLoginInfo* info = context ? context->GetLoginInfo() : nullptr;
        ticket.account = info ? info->getID() : QString();
        if (ticket.account.isEmpty())
            ticket.account = startupRestartTicket().account;
    }
    g_restartArgs = makeRestartArgs(
        QCoreApplication::arguments(), relogin ? RestartMode::Token : RestartMode::Logout, ticket);
    loopExit()(0);
}

void CTKSMainWindow::relaunchWithSameArguments()
{
    programLauncher()(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
    loopExit()(0);
}

void CTKSMainWindow::signOffAndRelaunch()
{
    PoolWait wait;
    wait.run([] { signOff(-1); }, -1);
    relaunchWithSameArguments();
}

void CTKSMainWindow::onAppRemoteLogin(ApiResponseHeader respon)
{
    const QString code = respon.getReturnCode();
    const QString message = respon.getReturnMsg();
    if (code == QLatin1String("200") || code.startsWith(QLatin1String("OMB-"))
        || code.startsWith(QLatin1String("OGS-")) || code == QLatin1String("SYS-212"))
        return;
    if (code == QLatin1String("300")) {
        if (g_code300Handled)
            return;
        g_code300Handled = true;
        CHVMessageBox::warning(this, QStringLiteral("警告"), message, CHVMessageBox::Ok);
        relaunchWithSameArguments();
        return;
    }
    if (code == QLatin1String("1001") || message.isEmpty())
        return;
    if (!HVConfiger::instance()->getClientType().isEmpty() && !respon.getErrorMsg().isEmpty()) {
        CDebugMsgDlg dialog(respon.getUrl(), respon.getPost(), respon.getResp(), this);
        dialog.exec();
        return;
    }
    CHVMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("%1").arg(message), CHVMessageBox::Ok);
}

void CTKSMainWindow::on_pushMessage(PushMessage pushMsg)
{
    if (pushMsg.noticeType != 400)
        on_startflushWindow();
    const int busiType = pushMsg.busiType.toInt();
    switch (busiType) {
    case 1201:
        m_frameMenus->setEnabled(true);
        CFriendsImpl::instance()->requestOrganInfo(SessionData::getUserInfo().organID);
        CFriendsImpl::instance()->requestVipInfo();
        m_pageMinePage->reloadPage();
        return;
    case 6001:
    case 6002:
    case 6003:
    case 6005: {
        const bool delayed = pushMsg.getMessage() && pushMsg.getMessage()->isDelay();
        if (SessionData::getUserInfo().isMain == 0 && !delayed)
            signOffAndRelaunch();
        return;
    }
    case 6004: {
        const QString grade = pushMsg.params.value(QStringLiteral("grade")).toString();
        if (grade != SessionData::getVipInfo().grade) {
            CHVMessageBox::information(this, QStringLiteral("提示"), pushMsg.content, CHVMessageBox::Ok);
            signOffAndRelaunch();
        }
        return;
    }
    default:
        return;
    }
}

void CTKSMainWindow::onPhpUpdateFinished(bool restartNeeded)
{
    if (!restartNeeded)
        return;
    CHVMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("系统有更新，需要重新登录！"), CHVMessageBox::Ok);
    restartApp(false, true);
}

void CTKSMainWindow::on_logout()
{
    if (SessionData::isCustomerService()) {
        const auto answer = CHVMessageBox::question(this, QStringLiteral("注销账号"), QStringLiteral("是否注销当前账号?"),
            CHVMessageBox::HangupQuit | CHVMessageBox::OfflineQuit | CHVMessageBox::Cancel, CHVMessageBox::HangupQuit);
        int status = 0;
        if (answer == CHVMessageBox::HangupQuit)
            status = 2;
        else if (answer == CHVMessageBox::OfflineQuit)
            status = 0;
        else
            return;
        PoolWait wait;
        wait.run([status] { signOff(status); }, kSignOffWaitMs);
        restartApp(false, false);
        return;
    }
    const auto answer = CHVMessageBox::question(this, QStringLiteral("注销账号"), QStringLiteral("是否注销当前账号？"),
        CHVMessageBox::Yes | CHVMessageBox::Cancel, CHVMessageBox::NoButton);
    if (answer == CHVMessageBox::Yes)
        restartApp(true, false);
}

// ---- Online state -------------------------------------------------------------

void CTKSMainWindow::refreshOnlineState()
{
    IImAccountService* im = HVPlatform::instance()->getImAccountService();
    if (im && im->IsActive()) {
        const int status = SessionData::getUserInfo().workStatus;
        m_pushButtonOnlineState->setOnlineState(status);
        m_pushButtonOnlineState->setEnabled(true);
        if (SessionData::isCustomerService() && status == 2)
            m_pushButtonOnlineState->setText(QStringLiteral("挂起"));
    } else {
        m_pushButtonOnlineState->setOnlineState(0);
        m_pushButtonOnlineState->setEnabled(false);
    }
}

void CTKSMainWindow::on_pushButtonOnlineState_clicked()
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setCursor(Qt::PointingHandCursor);
    menu->setStyleSheet(QStringLiteral(
        "QMenu{background-color:#ffffff;border:1px solid #d3dce6;color:#222222;font:12px;}"
        "QMenu::item{height:30px;padding-left:30px;}QMenu::icon{padding-left:28px;}"
        "QMenu::item:selected{background-color:#c8e5fb;}QMenu::separator{height:1px;background:#d3dce6;}"));
    const auto icon = [](const char* path) {
        return QIcon(QPixmap(QString::fromLatin1(path)).scaled(10, 10, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    };
    menu->addAction(icon(":/Resources/mainmenu/online_empty.png"), QStringLiteral("在线"), this,
        &CTKSMainWindow::onOnlineEmptyClicked);
    if (SessionData::isCustomerService()) {
        menu->setFixedSize(80, 60);
        menu->addSeparator();
        menu->addAction(icon(":/Resources/mainmenu/online_leave.png"), QStringLiteral("挂起"), this,
            &CTKSMainWindow::onOnlineLeaveClicked);
    } else {
        menu->setFixedSize(80, 90);
        menu->addSeparator();
        menu->addAction(icon(":/Resources/mainmenu/online_leave.png"), QStringLiteral("离开"), this,
            &CTKSMainWindow::onOnlineLeaveClicked);
        menu->addSeparator();
        menu->addAction(icon(":/Resources/mainmenu/online_busy.png"), QStringLiteral("忙碌"), this,
            &CTKSMainWindow::onOnlineBusyClicked);
    }
    const QPoint at = m_pushButtonOnlineState->mapTo(this, QPoint(0, 0)) + QPoint(-10, 20);
    menu->exec(mapToGlobal(at));
}

void CTKSMainWindow::onOnlineEmptyClicked()
{
    setWorkStatus(1);
}

void CTKSMainWindow::onOnlineLeaveClicked()
{
    setWorkStatus(2);
}

void CTKSMainWindow::onOnlineBusyClicked()
{
    setWorkStatus(3);
}

namespace {
struct WorkStatusReply
{
    int status = 0;
    ApiResponse<void*> reply;
};
} // namespace

void CTKSMainWindow::setWorkStatus(int status)
{
    // One change at a time: a later choice waits for the earlier reply.
    if (m_workStatusRequestRunning)
        return;
    m_workStatusRequestRunning = true;
    BackgroundWorker::instance()->start(
        [status]() -> void* {
            auto* result = new WorkStatusReply;
            result->status = status;
            ApiService::instance()->setWorkStatus(status, &result->reply);
            return result;
        },
        this, &CTKSMainWindow::onWorkStatusReply);
}

void CTKSMainWindow::onWorkStatusReply(void* data)
{
    std::unique_ptr<WorkStatusReply> result(static_cast<WorkStatusReply*>(data));
    m_workStatusRequestRunning = false;
    if (!result || !result->reply.isSuccess())
        return;
    UserInfo user = SessionData::getUserInfo();
    user.workStatus = result->status;
    SessionData::setUserInfo(user);
    refreshOnlineState();
}

// ---- Membership, routes and reports ---------------------------------------------

void CTKSMainWindow::reloadVipInfo()
{
    BackgroundWorker::instance()->start(
        []() -> void* {
            auto* reply = new ApiResponse<VipInfoExtBody>;
            ApiService::instance()->getVipInfo(reply);
            return reply;
        },
        this, &CTKSMainWindow::on_apiGetVipInfo_finished);
}

void CTKSMainWindow::on_apiGetVipInfo_finished(void* respon)
{
    std::unique_ptr<ApiResponse<VipInfoExtBody>> reply(static_cast<ApiResponse<VipInfoExtBody>*>(respon));
    if (!reply || !reply->isSuccess())
        return;
    SessionData::setVipInfo(reply->body.mbInfoExt);
    updateMenuItem();
}

void CTKSMainWindow::updateMenuItem()
{
    const bool locked = menuLocked();
    if (!locked)
        m_frameMenus->setEnabled(true);
    for (auto it = m_buttonsByLink.cbegin(); it != m_buttonsByLink.cend(); ++it)
        it.value()->setEnabled(!locked || it.key() == QLatin1String("tkMine"));
}

void CTKSMainWindow::showMinePageRoute(const QString& script)
{
    selectMenu(QStringLiteral("tkMine"));
    runInMinePage(script);
}

void CTKSMainWindow::jumpToMyVip()
{
    showMinePageRoute(QString::fromLatin1(kMineScript).arg(QStringLiteral("mine_personage")));
}

void CTKSMainWindow::openMyIntegral()
{
    showMinePageRoute(QString::fromLatin1(kMineScript).arg(QStringLiteral("mine_myintegral")));
}

void CTKSMainWindow::openWordManage(int tab)
{
    showMinePageRoute(
        QStringLiteral("window.jsBundle.gotoMineRoute({name:'mine_wordmanage',params:{'activename':%1}});").arg(tab));
}

void CTKSMainWindow::openPersonalMode()
{
    QJsonObject param;
    param.insert(QStringLiteral("isMode"), QStringLiteral("1"));
    QJsonObject route;
    route.insert(QStringLiteral("param"), param);
    route.insert(QStringLiteral("type"), QStringLiteral("mine_personage"));
    const QString json = QString::fromUtf8(QJsonDocument(route).toJson(QJsonDocument::Compact));
    showMinePageRoute(QStringLiteral("window.jsBundle.gotoMineRoute('%1')").arg(json));
}

void CTKSMainWindow::reportOperation(int operatorType, const QString& code)
{
    const QString phone = SessionData::getUserInfo().bindPhone;
    BackgroundWorker::instance()->start([operatorType, phone, code]() -> void* {
        ApiResponse<void*> reply;
        ApiService::instance()->reportUserOperation(operatorType, phone, code, &reply);
        return nullptr;
    });
}

void CTKSMainWindow::onUpdateAvatar(int type, QString)
{
    if (type == 0)
        refreshOwnAvatar();
}

void CTKSMainWindow::setFriendMsgCount(bool bShow, int nCount)
{
    if (auto* button = qobject_cast<QIconMenuButton*>(m_buttonsByLink.value(QStringLiteral("tkFriends"))))
        button->SetMsgNum(bShow ? nCount : 0);
}

void CTKSMainWindow::on_startflushWindow()
{
    m_lastFlash = QDateTime::currentSecsSinceEpoch();
    QApplication::alert(this, 0);
    if (m_flashTimer->isActive())
        m_flashTimer->start();
}

void CTKSMainWindow::on_reflushWinow()
{
    if (QDateTime::currentSecsSinceEpoch() - m_lastFlash >= kFlashSeconds)
        m_flashTimer->stop();
}

// ---- Window frame -----------------------------------------------------------

void CTKSMainWindow::refreshShadow()
{
    m_shadow.update();
}

void CTKSMainWindow::minimizeWindow()
{
    setWindowState(Qt::WindowMinimized);
}

void CTKSMainWindow::maximizeWindow()
{
    setWindowState(Qt::WindowMaximized);
    for (CTKSMainMenu* bar : CTKSMainMenu::titleBars())
        bar->setMaximizedState(true);
}

void CTKSMainWindow::restoreWindow()
{
    refreshShadow();
    setWindowState(Qt::WindowNoState);
    for (CTKSMainMenu* bar : CTKSMainMenu::titleBars())
        bar->setMaximizedState(false);
    if (m_webMainWindow && m_webMainWindow->isVisible())
        return;
    if (m_smartLayoutOn) {
        m_smartLayoutOn = false;
        fixNormalSize();
        move((m_screenWidth - kWidth) / 2, (m_screenHeight - kHeight) / 2);
        setGeometry(m_savedGeometry);
    }
    setFixedWidth(kWidth);
}

void CTKSMainWindow::closeWindow()
{
    close();
}

void CTKSMainWindow::smartLayout()
{
    if (!m_smartLayoutOn)
        m_savedGeometry = geometry();
    const int w = m_savedGeometry.width();
    const int h = m_screenHeight;
    setMinimumSize(w, h);
    setMaximumSize(w, h);
    move(0, 0);
    const int toolsWidth = qMax(m_screenWidth - w, kToolsMinWidth);
    m_webMainWindow->setFixedSize(toolsWidth, h);
    m_webMainWindow->move(m_screenWidth - toolsWidth, 0);
    m_frameMain->setFixedHeight(h);
    refreshShadow();
    m_webMainWindow->updateShadow();
    m_smartLayoutOn = true;
}

QWidget* CTKSMainWindow::getAttachedWindow()
{
    return m_webMainWindow;
}

bool CTKSMainWindow::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
        refreshShadow();
        break;
    case QEvent::WindowDeactivate:
        refreshShadow();
        // Losing the keyboard focus ends a drag.
        m_dragging = false;
        break;
    case QEvent::WinIdChange:
        m_shadow.create(this);
        break;
    default:
        break;
    }
    return CHVWindowBase::event(event);
}

bool CTKSMainWindow::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    const bool handled = CHVWindowBase::nativeEvent(eventType, message, result);
    if (eventType == "xcb_generic_event_t" && message) {
        // XCB_FOCUS_OUT
        const auto responseType = *static_cast<const unsigned char*>(message) & 0x7f;
        if (responseType == 10)
            m_dragging = false;
    }
    return handled;
}

bool CTKSMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const bool dragArea
            = watched == m_frameMainOption || watched == m_pageMsgPage || watched == m_controlMenu;
        if (!(windowState() & Qt::WindowMaximized) && dragArea && mouse->button() == Qt::LeftButton) {
            if (m_labelAvter->geometry().contains(mouse->pos())) {
                if (m_cardPopup)
                    m_cardPopup->hide();
            } else {
                m_dragging = true;
                m_dragOffset = mouse->globalPos() - pos();
            }
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        m_dragging = false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (watched == m_frameMainOption && mouse->button() == Qt::LeftButton
            && m_labelAvter->geometry().contains(mouse->pos())) {
            if (!m_cardPopup)
                m_cardPopup = new CCardsIntroducePage;
            m_cardPopup->setGeometry(QRect(m_frameMainOption->mapToGlobal(mouse->pos()), QSize(248, 150)));
            m_cardPopup->updateUserInfo();
            m_cardPopup->show();
            m_cardPopup->update();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_dragging && mouse->buttons() != Qt::NoButton) {
            if (watched == m_frameMainOption && m_labelAvter->geometry().contains(mouse->pos()))
                break;
            QPoint target = mouse->globalPos() - m_dragOffset;
            const QRect area = availableArea();
            if (!area.contains(target) && target.y() < area.top())
                target.setY(area.top());
            move(target);
        }
        break;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() != Qt::NoModifier && !key->isAutoRepeat()) {
            // Each key press travels up the parent chain: act once, on its
            // first receiver.
            // A page reports its keys itself (event 1017): acting here too
            // would act twice.
            if (watched->isWidgetType() && watched == QApplication::focusWidget() && !isInsideWebPage(watched))
                onHotKey(GlobalShortcut::nativeModifiers(key->modifiers()),
                    GlobalShortcut::nativeKeycode(Qt::Key(key->key())));
        }
        break;
    }
    default:
        break;
    }
    return CHVWindowBase::eventFilter(watched, event);
}

void CTKSMainWindow::onHotKey(uint nativeModifiers, uint nativeKey)
{
    if (!(nativeModifiers & kAltBit))
        return;
    if (nativeKey == kKeyY) {
        showWebMainWindow();
        runInToolsPage(makeOpenTabScriptForType(QStringLiteral("t_enterprisesetup")));
    } else if (nativeKey == kKeyH) {
        showNormal();
        activateWindow();
    }
}

// ---- System menu, configuration and exit ----------------------------------------

void CTKSMainWindow::on_pushButtonLogout_clicked()
{
    const bool devTools = HVConfiger::instance()->enableDevTools();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setCursor(Qt::PointingHandCursor);
    menu->setFixedSize(130, devTools ? 120 : 80);
    menu->setStyleSheet(QStringLiteral(
        "QMenu{border:0px;background-color:#425068;color:#d3dce6;font:14px;}"
        "QMenu::item{height:40px;padding-left:40px;}QMenu::icon{padding-left:28px;}"
        "QMenu::item:selected{background-color:#516079;}QMenu::separator{height:1px;background:#d3dce6;}"));
    const auto icon = [](const char* path) {
        return QIcon(QPixmap(QString::fromLatin1(path)).scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    };
    menu->addAction(icon(":/Resources/mainmenu/logout.png"), QStringLiteral("注销"), this, &CTKSMainWindow::on_logout);
    menu->addAction(icon(":/Resources/mainmenu/about.png"), QStringLiteral("关于"), this, &CTKSMainWindow::on_about);
    if (devTools)
        menu->addAction(icon(":/Resources/mainmenu/about.png"), QStringLiteral("日志"), this, &CTKSMainWindow::on_log);
    const QPoint at(m_frameMainOption->x() + m_frameMainOption->width(),
        m_frameMainOption->y() + m_frameMainOption->height() - 80);
    menu->exec(mapToGlobal(at));
}

void CTKSMainWindow::on_about()
{
    CTKSAboutWnd about(this);
    about.exec();
}

void CTKSMainWindow::on_log()
{
    if (m_loggerView)
        m_loggerView->show();
}

void CTKSMainWindow::initLoggerData(QString message, int messageType)
{
    if (!m_loggerView)
        return;
    switch (messageType) {
    case 0:
        m_loggerView->setApiText(message);
        break;
    case 1:
        m_loggerView->setChatText(message);
        break;
    case 2:
        m_loggerView->setNoticeText(message);
        break;
    default:
        break;
    }
    m_loggerView->appendLog(messageType);
}

namespace {
QString configFile()
{
    QString folder = HvPaths::baseDir();
    if (folder.isEmpty())
        return QString();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("config.ini");
}
} // namespace

QString CTKSMainWindow::readConfigValue(const QString& group, const QString& key)
{
    const QString file = configFile();
    if (file.isEmpty())
        return QString();
    QSettings settings(file, QSettings::IniFormat);
    return settings.value(group + QLatin1Char('/') + key).toString();
}

bool CTKSMainWindow::writeConfigValue(const QString& group, const QString& key, const QString& value)
{
    const QString file = configFile();
    if (file.isEmpty())
        return false;
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(group + QLatin1Char('/') + key, value);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

void CTKSMainWindow::closeEvent(QCloseEvent* event)
{
    const QString stored = readConfigValue(QStringLiteral("EXIT"), QStringLiteral("exitAskAgain"));
    if (stored == QLatin1String("1"))
        m_askAgain = true;
    else if (stored == QLatin1String("0"))
        m_askAgain = false;

    const bool staff = SessionData::isCustomerService();
    int status = -1;
    if (m_askAgain || staff) {
        if (staff) {
            const auto answer = CHVMessageBox::question(this, QStringLiteral("退出登录"), QStringLiteral("确定要退出?"),
                CHVMessageBox::HangupQuit | CHVMessageBox::OfflineQuit | CHVMessageBox::Cancel,
                CHVMessageBox::HangupQuit);
            if (answer == CHVMessageBox::HangupQuit) {
                status = 2;
            } else if (answer == CHVMessageBox::OfflineQuit) {
                status = 0;
            } else {
                event->ignore();
                return;
            }
        } else {
            bool remind = m_askAgain;
            const auto answer = CHVMessageBox::question(this, QStringLiteral("退出登录"), QStringLiteral("确认退出？"),
                CHVMessageBox::Yes | CHVMessageBox::Cancel, CHVMessageBox::Cancel, true, true, &remind);
            if (answer != CHVMessageBox::Yes) {
                event->ignore();
                return;
            }
            m_askAgain = remind;
            writeConfigValue(QStringLiteral("EXIT"), QStringLiteral("exitAskAgain"),
                m_askAgain ? QStringLiteral("1") : QStringLiteral("0"));
        }
    }
    // Confirmed: whatever the waits below bring in (a refused sign-off, a
    // pushed notice) opens no box that would keep the program running.
    setMessageBoxesClosed(true);
    if (staff) {
        QuickReplyFrequencyBody body;
        body.replyList = SessionData::getQuickReplyFrequencies().values();
        // The counters go before the sign-off ends the session; the window
        // keeps drawing meanwhile, for a bounded time.
        PoolWait upload;
        upload.run(
            [body] {
                ApiResponse<void*> reply;
                ApiService::instance()->uploadQuickReplyFrequency(body, &reply);
            },
            kUploadWaitMs);
    }
    event->accept();
    m_webMainWindow->hide();
    PoolWait wait;
    wait.run([status] { signOff(status); }, kSignOffWaitMs);
    loopExit()(0);
}
