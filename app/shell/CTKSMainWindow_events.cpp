#include "CTKSMainWindow.h"
#include "CTKSMainWindowParts.h"

#include "ApiResponse.h"
#include "ApiService.h"
#include "AppStartup.h"
#include "AttachmentSendQueue.h"
#include "BackgroundWorker.h"
#include "CChatViewBase.h"
#include "CDebugMsgDlg.h"
#include "CFriendsImpl.h"
#include "CHVMessageBox.h"
#include "CPushButtonOnlineState.h"
#include "CTKSAboutWnd.h"
#include "CTKSWebMainWindow.h"
#include "ChatDrafts.h"
#include "HVConfiger.h"
#include "HVLoginInfo.h"
#include "HVMessage.h"
#include "HVMineBrowser.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "HvPaths.h"
#include "IContextService.h"
#include "IImAccountService.h"
#include "LoggerView.h"
#include "MessageBoxGate.h"
#include "QIconMenuButton.h"
#include "QuickReplyFrequencyBody.h"
#include "SessionData.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFrame>
#include <QHash>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

using CTKSMainWindowParts::contextService;
using CTKSMainWindowParts::loopExit;
using CTKSMainWindowParts::programLauncher;

namespace {

constexpr int kSignOffWaitMs = 300;
constexpr int kUploadWaitMs = 1000;

// Set once the service's "300" code has restarted the program.
bool g_code300Handled = false;
// The service's answer to a login it no longer knows (its session store was
// lost, or the token ran out); set once that has been handled.
constexpr auto kLoginExpiredCode = "401";
bool g_loginExpiredHandled = false;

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

} // namespace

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
    // The user has chosen to leave: a refused sign-off or a notice coming
    // in meanwhile opens no box on the way out.
    setMessageBoxesClosed(true);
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
    if (code == QLatin1String(kLoginExpiredCode)) {
        onLoginExpired(message);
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

void CTKSMainWindow::onLoginExpired(const QString& message)
{
    // Every later call meets the same refusal: one box, and none once the
    // program is on its way out.
    if (g_loginExpiredHandled || messageBoxesClosed())
        return;
    g_loginExpiredHandled = true;
    // Before anything can end the program: what was typed and not sent
    // comes back after the next login.
    keepUnsentInput();
    // Nothing of this login reaches the service any more: the chat
    // connection ends now, so the state says so and nothing more is sent
    // on a login the service has dropped.
    HVPlatform::instance()->LoginOut();
    refreshOnlineState();
    failUnconfirmedLines();
    // Without a close button or a default: a Return meant for the input as
    // the box comes up does not answer it.
    CHVMessageBox::information(
        this, QStringLiteral("提示"), message, CHVMessageBox::Ok, CHVMessageBox::NoButton, false);
    // No sign-off (the service would refuse it too): the login window, with
    // the account filled in and no automatic login.
    setMessageBoxesClosed(true);
    g_restartArgs = makeRestartArgs(QCoreApplication::arguments(), RestartMode::TokenRejected);
    loopExit()(0);
}

void CTKSMainWindow::failUnconfirmedLines()
{
    // No receipt comes for them on this login: failed now, to be sent again
    // from their mark, rather than sending into the next login. Attachments
    // still uploading are taken up again by the next login's queue.
    IContextService* context = contextService();
    HVUser* me = context ? context->GetMySelf() : nullptr;
    if (!me)
        return;
    QList<HVMessage> failed;
    for (void* item : context->GetSpecificList(QStringLiteral("Session"))) {
        const auto* session = static_cast<HVSession*>(item);
        for (HVMessage* message : session ? session->getMsgList() : QList<HVMessage*>()) {
            if (!message || message->getSendStatus() != HVMessage::Sending || message->getSenderId() != me->getID()
                || AttachmentSendQueue::instance()->contains(message->getID()))
                continue;
            HVMessage copy;
            copy.copy(*message);
            copy.setSendStatus(HVMessage::SendFailed);
            failed << copy;
        }
    }
    for (const HVMessage& message : qAsConst(failed))
        context->OnUpdateMessage(message);
}

void CTKSMainWindow::keepUnsentInput()
{
    IContextService* context = contextService();
    HVUser* me = context ? context->GetMySelf() : nullptr;
    if (!me)
        return;
    QHash<QString, QString> texts;
    for (const CChatViewBase* panel : findChildren<CChatViewBase*>()) {
        const QString text = panel->unsentText();
        if (!text.isEmpty())
            texts.insert(panel->getSessionId(), text);
    }
    if (!texts.isEmpty())
        ChatDrafts::keep(me->getID(), texts);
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
    QPoint at = m_pushButtonOnlineState->mapTo(this, QPoint(0, 0)) + QPoint(-10, 20);
    // A button near the window's left edge would put the menu outside it.
    at.setX(std::max(at.x(), 0));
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
