/*
 * Passes IM calls on to one HVImAccount, which exists only once Initalize has run; until then
 * requests are dropped and queries give an empty string or false. Sends and member changes first
 * look the session up in the platform's context, since its type or state steers the call. Member
 * changes also block the caller: the session is marked as changing, the request goes out, and
 * waitFor polls until the state is ready again or time runs out.
 */
#include "HVImAccountServiceImpl.h"

#include "HVContextServiceImpl.h"
#include "HVImAccount.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "IContextService.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

HVImAccountServiceImpl::~HVImAccountServiceImpl()
{
    delete m_account;
}

// Sleeps before each test, so even a condition that already holds costs one step. On the main
// thread other events are handled meanwhile, so the caller can be re-entered and state it read
// earlier may have changed.
bool HVImAccountServiceImpl::waitFor(const std::function<bool()>& condition, int timeoutMs, int stepMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        QCoreApplication* app = QCoreApplication::instance();
        if (app && QThread::currentThread() == app->thread()) {
            // processEvents returns at once when nothing is pending: the
            // step's timer keeps the thread asleep in between.
            QEventLoop loop;
            QTimer::singleShot(stepMs, &loop, &QEventLoop::quit);
            if (loop.exec() != 0) {
                // No loop can run once the application was told to exit.
                QCoreApplication::processEvents();
                // A loop that refuses to run returns at once; without this sleep the polling would
                // spin.
                QThread::msleep(static_cast<unsigned long>(stepMs));
            }
        } else {
            QThread::msleep(static_cast<unsigned long>(stepMs));
        }
        // Tested before the deadline, so a condition met during the last step still counts as
        // success.
        if (condition())
            return true;
        if (deadline.hasExpired())
            return false;
        if (QCoreApplication::closingDown())
            return false;
    }
}

void HVImAccountServiceImpl::Initalize(const QString& userId, const QString& password)
{
    // A second call keeps the first account, even when it brings other credentials.
    if (m_account)
        return;
    HVContextServiceImpl* context = HVPlatform::instance()->getContextServiceImpl();
    m_account = new HVImAccount(userId, password, context ? context->eventHub() : nullptr);
    m_account->connect();
}

QString HVImAccountServiceImpl::RequestUniqueRoomName()
{
    return m_account ? m_account->requestUniqueRoomName() : QString();
}

void HVImAccountServiceImpl::SendIMMessage(const QString& sessionId, HVMessage message)
{
    if (sessionId.isEmpty())
        qCritical() << "sessionid is empty when SendIMMessage";
    // An id the message already carries is kept; the session looked up by sessionId still decides
    // between room and single chat.
    if (message.getSessionId().isEmpty())
        message.setSessionId(sessionId);
    IContextService* context = HVPlatform::instance()->getContextService();
    HVSession* session = context ? context->GetSession(sessionId) : nullptr;
    if (!session) {
        qWarning() << "发送消息失败,没有找到会话";
        return;
    }
    if (!m_account)
        return;
    HVMessage copy;
    copy.copy(message);
    m_account->sendMessage(copy, session->getType() == HV_SESSION_ROOM);
}

void HVImAccountServiceImpl::CreateSession(const HVSession& session)
{
    if (m_account)
        m_account->createRoom(session);
}

void HVImAccountServiceImpl::GetRoomMembers(const HVSession& session)
{
    if (m_account)
        m_account->getRoomMembers(session);
}

void HVImAccountServiceImpl::JoinRoom(const QString& roomId)
{
    if (m_account)
        m_account->joinRoom(roomId);
}

void HVImAccountServiceImpl::changeMembers(const QString& roomId,
                                           const std::function<void(const HVSession&)>& change)
{
    IContextService* context = HVPlatform::instance()->getContextService();
    HVSession* session = context ? context->GetSession(roomId) : nullptr;
    if (!session || !m_account)
        return;
    // Must come before the change: the wait ends on the ready state, so a state left from earlier
    // would end it at once.
    session->setState(HV_SESSION_CHANGING);
    change(*session);
    waitFor([context, roomId] {
        // Looked up anew at each poll because the session may go away during the wait; a missing
        // one ends it. The outcome is not passed on, so callers cannot tell an answer from a
        // timeout.
        HVSession* held = context->GetSession(roomId);
        return !held || held->getState() == HV_SESSION_READY;
    }, kMemberChangeWaitMs, kWaitStepMs);
}

void HVImAccountServiceImpl::AddMembers(const QString& roomId, const QString& memberId)
{
    // The lambda needs no null test, as changeMembers runs it only with an account present.
    changeMembers(roomId, [this, memberId](const HVSession& s) { m_account->modifyMember(s, memberId, false); });
}

void HVImAccountServiceImpl::ModifyMembers(const QString& roomId)
{
    changeMembers(roomId, [this](const HVSession& s) { m_account->modifyMembers(s); });
}

void HVImAccountServiceImpl::RemoveMembers(const QString& roomId, const QString& memberId)
{
    changeMembers(roomId, [this, memberId](const HVSession& s) { m_account->modifyMember(s, memberId, true); });
}

void HVImAccountServiceImpl::QuitRoom(const QString& roomId)
{
    if (m_account)
        m_account->quitRoom(roomId);
}

void HVImAccountServiceImpl::TransferRoom(const QString& roomId, const QString& memberId)
{
    IContextService* context = HVPlatform::instance()->getContextService();
    // Without this check an unknown room would skip the add but still be quit.
    if (!context || !context->GetSession(roomId))
        return;
    // Blocks until the wait for the new member ends, so the quit request goes out after it.
    AddMembers(roomId, memberId);
    QuitRoom(roomId);
}

bool HVImAccountServiceImpl::IsActive()
{
    // Reports the account's connected state, not its separate isActive.
    return m_account && m_account->isConnected();
}

void HVImAccountServiceImpl::FetchVcard(QString userId)
{
    if (m_account)
        m_account->fetchVcard(userId);
}

void HVImAccountServiceImpl::StoreVcard(HVUser user)
{
    if (m_account)
        m_account->storeVcard(user);
}

void HVImAccountServiceImpl::AddFriend(const QString& userId, const QString& text)
{
    if (m_account)
        m_account->addFriend(userId, text);
}

void HVImAccountServiceImpl::RemoveFriend(const QString& userId)
{
    if (m_account)
        m_account->removeFriend(userId);
}

void HVImAccountServiceImpl::ProcessFriendReq(const QString& userId, bool accept)
{
    if (m_account)
        m_account->processFriendReq(userId, accept);
}
