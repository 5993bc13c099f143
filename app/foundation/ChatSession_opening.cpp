/*
 * Finds or creates chat sessions and asks the event receiver to show them: push sessions, private
 * and union chats, joined rooms and the customer-service room. createSession hands a session to
 * the IM service and waitFor polls until findSession knows its id, after which callers look the
 * stored session up again. Member lists of stored sessions change under the room's memberLock, and
 * the service session is kept for the run behind g_serviceLock. Push sessions take their last
 * message and time from getPushMessages, whose oldest-first order showNewestNotice depends on.
 */
#include "ChatSession.h"
#include "ChatSessionParts.h"

#include "ApiResponse.h"
#include "ApiService.h"
#include "ChatMessage.h"
#include "ChatRoomDetail.h"
#include "EventMessageReceiver.h"
#include "HVConfiger.h"
#include "HVEventMessage.h"
#include "HVMessage.h"
#include "HVSession.h"
#include "HVUser.h"
#include "HVUtils.h"
#include "IContextService.h"
#include "IImAccountService.h"
#include "ServiceRespBody.h"
#include "SessionData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMutex>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <iterator>

using ChatSessionParts::business;
using ChatSessionParts::context;
using ChatSessionParts::imService;
using ChatSessionParts::lcChatSession;
using ChatSessionParts::memberLock;
using ChatSessionParts::myId;

namespace {

constexpr uint kAppEventShowMessagePage = 1001;
// Both forms of createSession share this limit and step: a session is looked for about every 100
// ms, so some 60 times before the wait ends.
constexpr int kOpenWaitSeconds = 6;
constexpr int kOpenPollMs = 100;
constexpr auto kAgentLost = "客服暂时失联，请稍候再试...";
constexpr auto kServiceDown = "后台服务凌乱中，请稍候再试...";
// The categories getPushSession accepts and restorePushSessions walks; a category missing here
// yields a null session even when create is true.
const int kPushCategories[] = { 100, 200, 300, 500, 600 };

bool isClosingDown()
{
    // A missing application object counts as closing down too, so waitFor then returns false
    // without testing its condition.
    return !QCoreApplication::instance() || QCoreApplication::closingDown();
}

void sendOpenRequest(const QString& sessionId)
{
    HVEventMessage message;
    message.setID(sessionId);
    EventMessageReceiver::instance()->sendEvent(kAppEventShowMessagePage, message);
}

QString pushSessionId(int category)
{
    // Category 300 gives "pushSession_300". Look-up and creation both build the id here, so a
    // change of the form would miss sessions already stored under the old one.
    return QStringLiteral("pushSession_") + QString::number(category);
}

NoticeMessage makeRoomNotice(const QString& sessionId, const QString& businessType, const QString& what)
{
    HVUser* me = context()->GetMySelf();
    NoticeMessage notice;
    // The room id plus a fresh GUID keeps the ids of several notices in one room apart.
    notice.setID(sessionId + QLatin1Char('_') + HVUtils::createObjGuid());
    notice.setSenderId(myId());
    notice.setSessionId(sessionId);
    notice.setSubtype(0); // "all"
    notice.setBusinessType(businessType);
    // Without an own user both names stay empty and the text is just the dash followed by what
    // happened.
    const QString nick = me ? me->getNick() : QString();
    const QString organ = me ? me->getOrgsName() : QString();
    notice.setText(nick + QLatin1Char('-') + organ + what);
    return notice;
}

// A push session shows its category's newest notice and that notice's time,
// as filing it did: its own stored lines are only the merged notices, which
// may be older.
void showNewestNotice(HVSession* session, const QList<PushMessage>& notices)
{
    if (!session || notices.isEmpty() || !notices.last().sourceMessage)
        return;
    // The last entry is the newest because getPushMessages sorts by time before it filters.
    const PushMessage& newest = notices.last();
    session->setLastMessage(newest.sourceMessage);
    // Push sessions keep their last time in seconds.
    if (newest.createTime.isValid()) {
        // A time before 1970 is negative and would turn into a huge value in the unsigned cast
        // below, so it is raised to 0.
        const qint64 secs = std::max<qint64>(0, newest.createTime.toSecsSinceEpoch());
        session->setLastTime(static_cast<unsigned long long>(secs));
    }
}

// The customer-service session found in this run.
std::atomic<HVSession*> g_serviceSession { nullptr };
// Held through the whole search in getServiceSession, requests included, so that two threads
// cannot both find no room and each create one.
QMutex g_serviceLock;

} // namespace

// ---- Push sessions ----------------------------------------------------------------

HVSession* ChatSession::getPushSession(int category, bool create)
{
    if (std::find(std::begin(kPushCategories), std::end(kPushCategories), category) == std::end(kPushCategories))
        return nullptr;
    // Matched by kind and subtype first, which also finds a push session stored under another id.
    for (void* item : context()->GetSpecificList(QStringLiteral("Session"))) {
        auto* session = static_cast<HVSession*>(item);
        if (!session)
            continue;
        ChatSession chat(session);
        if (chat.getSessionKind() == ChatSessionPush && chat.getSubType() == category)
            return session;
    }
    // The list may not be defined yet: the store itself knows the id.
    if (HVSession* session = findSession(pushSessionId(category)))
        return session;
    if (!create)
        return nullptr;
    // Starts with time 0 and no message; initSystemPushSession fills both in through
    // showNewestNotice right after creating it.
    ChatSession local;
    local->setType(HV_SESSION_ROOM);
    local->setID(pushSessionId(category));
    local.setSubType(category);
    local->setInc(0);
    local->setLastTime(0);
    return context()->OnAddSession(*local.session());
}

QList<PushMessage> ChatSession::getPushMessages(int category)
{
    // Joins the notices held by the context with the session's own stored lines. The session is
    // asked for without creating it, so reading a category adds no empty row.
    QList<HVMessage*> messages = context()->GetAllNotifyMessage().values();
    if (HVSession* session = getPushSession(category, false))
        messages += getSortedMessages(session);
    std::sort(messages.begin(), messages.end(), &ChatSession::messageTimeLess);
    QList<PushMessage> result;
    for (HVMessage* message : qAsConst(messages)) {
        // A notice marked deleted is left out here, so it can't become the newest one shown for
        // its category either.
        if (!message || message->getExtendParam(QStringLiteral("isDeleted"), business()).toInt() != 0)
            continue;
        PushMessage push;
        push.loadMap(message->getExtendParam(QStringLiteral("msg_map"), business()).toMap());
        push.setMessage(message);
        // The category is known only once the message's map is loaded, so notices of the other
        // categories are parsed as well and then dropped.
        if (push.noticeType == category)
            result << push;
    }
    return result;
}

void ChatSession::initSystemPushSession()
{
    if (findSession(pushSessionId(300)))
        return;
    const QList<PushMessage> notices = getPushMessages(300);
    // Checked before getPushSession is called with create set: without a notice no session is
    // made.
    if (notices.isEmpty())
        return;
    showNewestNotice(getPushSession(300, true), notices);
}

void ChatSession::restorePushSessions()
{
    for (const int category : kPushCategories) {
        // Sessions that do not exist are passed over, not created.
        if (HVSession* session = getPushSession(category, false))
            showNewestNotice(session, getPushMessages(category));
    }
}

// ---- Opening, joining, leaving -------------------------------------------------------

void ChatSession::createSession(HVSession* session, bool waitForServer, bool open)
{
    if (!session)
        return;
    // Copied because the pool task below may run after the caller's session is gone; callers here
    // pass a local one.
    const QString id = session->getID();
    if (IImAccountService* im = imService())
        im->CreateSession(*session);
    if (waitForServer) {
        const bool arrived = waitFor([id] { return findSession(id) != nullptr; }, kOpenWaitSeconds, kOpenPollMs);
        // Looked up once more, since the session may have arrived between the last poll and the
        // time limit. If it is still unknown it is added locally, so callers of the waiting form
        // can go on without the server's answer.
        if (!arrived && !findSession(id))
            context()->OnAddSession(*session);
        if (open)
            sendOpenRequest(id);
        return;
    }
    // This form returns at once and, unlike the waiting one, adds nothing locally: if the session
    // never arrives, no open request is sent.
    if (open) {
        // Opens the session once the platform has it; gives up after the
        // same time as the waiting form, or when the program ends.
        QThreadPool::globalInstance()->start([id] {
            if (waitFor([id] { return findSession(id) != nullptr; }, kOpenWaitSeconds, kOpenPollMs))
                sendOpenRequest(id);
        });
    }
}

HVSession* ChatSession::openPrivateSession(
    const QString& buid1, const QString& buid2, const QString& unionId, bool open)
{
    // A union id that is empty, "0" or not a number converts to 0 and selects the plain private
    // id; "12" selects the union form.
    const QString id = unionId.toInt() != 0 ? unionSessionId(unionId, buid1, buid2) : privateSessionId(buid1, buid2);
    if (id.isEmpty())
        return nullptr;
    HVSession* session = findSession(id);
    if (!session) {
        ChatSession local;
        local->setID(id);
        local->setType(HV_SESSION_ROOM);
        local->setLastTime(HVUtils::getCurrentTimestamp());
        local->addUser(buid1);
        local->addUser(buid2);
        // Waits for the session but leaves opening to the request below, which serves existing and
        // new sessions alike and so is sent once.
        createSession(local.session(), true, false);
        session = context()->GetSession(id);
    }
    if (open && session)
        sendOpenRequest(id);
    return session;
}

bool ChatSession::joinChatRoom(const QString& id)
{
    HVSession* session = findSession(id);
    if (!session)
        return false;
    IImAccountService* im = imService();
    if (!im) {
        qCWarning(lcChatSession).noquote() << "join room without IM service:" << id;
        return false;
    }
    const QString me = myId();
    bool wasMember = false;
    {
        QMutexLocker locker(&memberLock(id));
        // Read before the own id is added, under the same lock; afterwards the list would contain
        // it in any case and no join would be announced.
        wasMember = session->members().contains(me);
        session->addUser(me);
    }
    im->AddMembers(id, me);
    if (wasMember) {
        sendOpenRequest(id);
        return true;
    }
    const NoticeMessage notice = makeRoomNotice(id, QStringLiteral("muc_addmember"), QStringLiteral(" 加入聊天"));
    // The pause runs on a pool thread so the caller isn't held up. True is therefore returned
    // before the notice and the open request have gone out.
    QThreadPool::globalInstance()->start([id, notice] {
        // Lets the join reach the room before the notice.
        QThread::sleep(1);
        if (IImAccountService* service = imService())
            service->SendIMMessage(id, notice);
        sendOpenRequest(id);
    });
    return true;
}

bool ChatSession::exitChatRoom(const QString& roomId)
{
    IImAccountService* im = imService();
    if (!im) {
        qCWarning(lcChatSession).noquote() << "leave room without IM service:" << roomId;
        return false;
    }
    NoticeMessage notice = makeRoomNotice(roomId, QStringLiteral("muc_removemember"), QStringLiteral(" 退出聊天"));
    notice.setContentParam(QStringLiteral("linkNo"), myId());
    // Sent before QuitRoom, while the user still belongs to the room.
    im->SendIMMessage(roomId, notice);
    im->QuitRoom(roomId);
    // The removal request runs on the pool and its reply is not looked at: the return value says
    // only that the IM service was there to take the notice and the leave.
    QThreadPool::globalInstance()->start([roomId] {
        ApiResponse<void*> reply;
        ApiService::instance()->removeRoomMembers(roomId, 2, QStringList(), &reply);
    });
    return true;
}

// ---- Customer service ---------------------------------------------------------------

HVSession* ChatSession::getServiceSession()
{
    if (HVSession* cached = g_serviceSession.load())
        return cached;
    QMutexLocker locker(&g_serviceLock);
    // Another thread may have stored the session while this one waited for the lock.
    if (HVSession* cached = g_serviceSession.load())
        return cached;

    QString roomId;
    bool created = false;
    const QString me = myId();
    ApiService* api = ApiService::instance();
    const QString group = HVConfiger::instance()->getSingleGroup();
    if (!group.isEmpty()) {
        // A configured group uses the group service room, otherwise the general one. In both
        // branches a successful but empty answer means there is no room yet, and a new id is
        // registered with the service before it is used.
        const int grpId = group.toInt();
        ApiResponse<QString> reply;
        api->getGroupServiceRoomId(grpId, &reply);
        if (reply.isSuccess()) {
            roomId = reply.body;
            if (roomId.isEmpty()) {
                created = true;
                const QString newId = newSessionId(ChatSessionGroupService, QString());
                ApiResponse<void*> createReply;
                api->createGroupServiceRoom(grpId, newId, &createReply);
                if (createReply.isSuccess())
                    roomId = newId;
            }
        }
    } else {
        ApiResponse<QString> reply;
        api->getServiceRoomId(&reply);
        if (reply.isSuccess()) {
            roomId = reply.body;
            if (roomId.isEmpty()) {
                created = true;
                const QString newId = newSessionId(ChatSessionService, QString());
                ApiResponse<void*> createReply;
                api->createServiceRoom(newId, &createReply);
                if (createReply.isSuccess())
                    roomId = newId;
            }
        }
    }
    // Nothing is cached on this path, so the next call asks the service again.
    if (roomId.isEmpty())
        return nullptr;

    if (HVSession* existing = findSession(roomId)) {
        QMutexLocker members(&memberLock(roomId));
        // The list restarts with the own id; the detail request below adds the members the service
        // reports.
        existing->clearUsers();
        existing->addUser(me);
    } else {
        ChatSession local;
        local->setID(roomId);
        local->setType(HV_SESSION_ROOM);
        local->addUser(me);
        IImAccountService* im = imService();
        // createSession can wait up to six seconds for the platform, so without an active IM
        // service the session is added locally straight away.
        if (im && im->IsActive())
            createSession(local.session(), true, false);
        else
            context()->OnAddSession(*local.session());
    }
    HVSession* session = findSession(roomId);
    // A room created just now has no members on record beyond the own user, so the detail request
    // is spared.
    if (session && !created) {
        ApiResponse<ChatRoomDetail> reply;
        api->getChatRoomDetail(roomId, 1, &reply);
        if (reply.isSuccess()) {
            QMutexLocker members(&memberLock(roomId));
            for (const ChatMemberInfo& member : reply.body.list)
                session->addUser(member.buId);
        }
    }
    // A null result is stored too, but the checks above treat null as not cached, so a later call
    // searches again.
    g_serviceSession.store(session);
    return session;
}

NoticeMessage ChatSession::makeServiceNotice(HVSession* session)
{
    NoticeMessage notice;
    if (!session)
        return notice;
    const QString id = session->getID();
    notice.setID(QStringLiteral("%1_%2").arg(id, HVUtils::createObjGuid()));
    notice.setSenderId(myId());
    notice.setSessionId(id);
    notice.setSubtype(1); // "own"

    // An empty union id converts to 0, and the agent is then requested for group 0.
    const int grpId = ChatSession(session).getUnionId().toInt();
    ApiResponse<ServiceRespBody> reply;
    ApiService::instance()->requestServiceAgent(grpId, &reply);
    if (!reply.isSuccess()) {
        notice.setText(QString::fromUtf8(kServiceDown));
    } else if (!reply.body.userJId.isEmpty()) {
        {
            // With an agent assigned the notice keeps its text unset: the agent joins the member
            // list first, and then ModifyMembers is called for the room. Text is set only when no
            // agent came.
            QMutexLocker locker(&memberLock(id));
            session->addUser(reply.body.userJId);
        }
        if (IImAccountService* im = imService())
            im->ModifyMembers(id);
    } else if (!reply.body.prompt.isEmpty()) {
        notice.setText(reply.body.prompt);
    } else {
        notice.setText(QString::fromUtf8(kAgentLost));
    }
    return notice;
}

bool ChatSession::waitFor(std::function<bool()> condition, int seconds, int stepMs)
{
    QElapsedTimer clock;
    clock.start();
    QCoreApplication* app = QCoreApplication::instance();
    // The GUI thread must keep handling events while it waits, as the awaited session may depend
    // on them; other threads can simply sleep.
    const bool guiThread = app && QThread::currentThread() == app->thread();
    while (!isClosingDown()) {
        // Tested before the clock, so a limit of 0 seconds still gives the condition one try.
        if (condition())
            return true;
        // Widened before multiplying, so a large number of seconds can't overflow int.
        if (clock.elapsed() >= qint64(seconds) * 1000)
            return false;
        if (guiThread) {
            // Other events run inside this loop, so code on the GUI thread may be entered again
            // before waitFor returns.
            QEventLoop loop;
            QTimer::singleShot(stepMs, &loop, &QEventLoop::quit);
            loop.exec();
        } else {
            QThread::msleep(static_cast<unsigned long>(stepMs));
        }
    }
    return false;
}
