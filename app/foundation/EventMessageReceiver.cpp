#include "EventMessageReceiver.h"

#include "ChatMessage.h"
#include "ChatSession.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVSingletonHolder.h"
#include "HVUser.h"
#include "IContextService.h"
#include "IDataPersitenceService.h"
#include "IImAccountService.h"
#include "NotifySound.h"
#include "PeerText.h"
#include "PushMessageReceiver.h"
#include "SessionData.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

constexpr uint kEventLoggedIn = 1;
constexpr uint kEventImConnected = 7;
constexpr uint kEventMessageAdded = 16;
constexpr uint kEventMessageUpdated = 17;
constexpr uint kEventMembersChanged = 20;
constexpr uint kEventNoticeAdded = 23;
constexpr unsigned int kNoticeMessageType = 12;
// A pass of the event loop spends at most about this on queued events.
constexpr qint64 kSliceNs = 8 * 1000 * 1000;

IContextService* context()
{
    return HVPlatform::instance()->getContextService();
}

QString myId()
{
    IContextService* ctx = context();
    HVUser* me = ctx ? ctx->GetMySelf() : nullptr;
    return me ? me->getID() : QString();
}

HVMessage* findMessage(HVSession* session, const QString& messageId)
{
    return session ? session->getMessage(messageId) : nullptr;
}

void reloadRoomMembers(HVSession* session)
{
    if (IImAccountService* im = HVPlatform::instance()->getImAccountService())
        im->GetRoomMembers(*session);
}

} // namespace

EventMessageReceiver* EventMessageReceiver::createInstance()
{
    qRegisterMetaType<HVEventMessage>("HVEventMessage");
    auto* receiver = new EventMessageReceiver;
    // Owned by the GUI thread whichever thread asks first, so platform events
    // raised on the XMPP or login threads are handled there in order.
    if (QCoreApplication* app = QCoreApplication::instance())
        receiver->moveToThread(app->thread());
    HVPlatform::instance()->Register(receiver, SLOT(on_message_event(uint, HVEventMessage)));
    PushMessageReceiver::instance();
    return receiver;
}

EventMessageReceiver* EventMessageReceiver::instance()
{
    return HVSingletonHolder<EventMessageReceiver>::instance(&EventMessageReceiver::createInstance);
}

void EventMessageReceiver::sendEvent(uint type, HVEventMessage msg)
{
    emit eventReceived(type, msg);
}

bool EventMessageReceiver::isSessionSoundMuted(ValueObject* session)
{
    return session && session->getExtendParam(QStringLiteral("isPmsoundMute"), QStringLiteral("business")).toBool();
}

bool EventMessageReceiver::event(QEvent* event)
{
    if (event->type() != QEvent::MetaCall)
        return QObject::event(event);
    m_queuedCall = true;
    const bool handled = QObject::event(event);
    m_queuedCall = false;
    return handled;
}

void EventMessageReceiver::on_message_event(uint type, HVEventMessage msg)
{
    // Cleared at once: an event raised synchronously while this one is
    // handled is not a queued one.
    const bool queued = std::exchange(m_queuedCall, false);
    // A raised event may pass queued ones that wait for a slice, and may:
    // every event kind raised on both sides (lines, their updates, a row's
    // or members' change, a removed session) names a session or a line
    // whose stored state each listener reads when it comes, so either order
    // ends the same, and connection and login events come from their own
    // threads only. Held back, her own line would show only once a login's
    // burst is through, and callers that act on what their raise did (a new
    // session's row) would find it not done.
    if (!queued) {
        handle(type, msg);
        return;
    }
    if (m_pending.isEmpty() && sliceLeft()) {
        handle(type, msg);
        return;
    }
    m_pending.append({ type, msg });
}

bool EventMessageReceiver::sliceLeft()
{
    if (!m_sliceOpen) {
        m_sliceOpen = true;
        m_slice.start();
        // Posted now, delivered in the next pass.
        QTimer::singleShot(0, this, &EventMessageReceiver::nextSlice);
    }
    return m_slice.nsecsElapsed() < kSliceNs;
}

void EventMessageReceiver::nextSlice()
{
    // A queued call too: what its events raise at once is handled at once.
    m_queuedCall = false;
    m_sliceOpen = false;
    while (!m_pending.isEmpty() && sliceLeft()) {
        const Pending next = m_pending.takeFirst();
        handle(next.type, next.msg);
    }
}

void EventMessageReceiver::handle(uint type, const HVEventMessage& msg)
{
    const QString id = msg.getID();
    const QString info = msg.getInfoString();
    switch (type) {
    case kEventLoggedIn:
        // The stored sessions and notices are loaded now, before any window
        // lists them.
        ChatSession::restorePushSessions();
        break;
    case kEventNoticeAdded:
        // Notices reach the windows through the push hub only.
        PushMessageReceiver::instance()->onPushEvent(type, msg);
        return;
    case kEventMessageAdded:
        if (!onMessageAdded(id, info))
            return;
        break;
    case kEventMessageUpdated:
        if (!onMessageUpdated(id, info))
            return;
        break;
    case kEventImConnected:
        onImConnected();
        break;
    default:
        break;
    }
    emit eventReceived(type, msg);
}

bool EventMessageReceiver::onMessageAdded(const QString& sessionId, const QString& messageId)
{
    HVSession* session = ChatSession::findSession(sessionId);
    HVMessage* message = findMessage(session, messageId);
    if (!message)
        return false;
    const QString senderId = message->getSenderId();
    // My own messages, also those from my other devices: no sound, no handling.
    if (senderId == myId())
        return true;

    const bool notice = message->getType() == kNoticeMessageType;
    if (notice && ChatSession(session).getSessionKind() == ChatSessionCoRoom)
        reloadRoomMembers(session);

    if (!isSessionSoundMuted(session)) {
        if (NotifySound* sound = NotifySound::instance())
            sound->playMessage();
    }
    if (!notice)
        return true;

    ChatMessage view(*message);
    const QString businessType = view.getBusinessType();
    if (businessType == QLatin1String("muc_addmember")) {
        ChatSession(session).setDetailLoaded(false);
    } else if (businessType == QLatin1String("muc_removemember")) {
        onMemberRemoved(session, senderId, view.getLinkNo());
    } else if (businessType == QLatin1String("stickRoom")) {
        HVUser* sender = context() ? context()->GetUser(senderId) : nullptr;
        const QString nick = sender ? PeerText::name(sender->getNick()) : QString();
        view.setText(QStringLiteral("%1请求置顶聊天").arg(nick));
        view.setLocalParam(QStringLiteral("linkText"), QStringLiteral("同意"));
        if (IDataPersitenceService* persistence = HVPlatform::instance()->getDataPersistence())
            persistence->SaveMessage(message);
    }
    return true;
}

void EventMessageReceiver::onMemberRemoved(HVSession* session, const QString& senderId, const QString& removedId)
{
    if (removedId.isEmpty())
        return;
    // Anyone in the room can send such a notice: it is trusted only for a
    // member leaving or from the room's owner or an admin; otherwise the
    // server tells who is still in the room.
    const bool leaving = removedId == senderId;
    const bool manager = !senderId.isEmpty()
        && (session->getOwner() == senderId || session->admins().contains(senderId));
    if (leaving || manager)
        session->removeUser(removedId);
    else
        reloadRoomMembers(session);
}

bool EventMessageReceiver::onMessageUpdated(const QString& sessionId, const QString& messageId)
{
    HVSession* session = ChatSession::findSession(sessionId);
    HVMessage* message = findMessage(session, messageId);
    if (!message)
        return false;
    const QString roommates = message->roommates();
    if (roommates.isEmpty())
        return true;

    QStringList members = session->members();
    std::sort(members.begin(), members.end());
    QStringList room = roommates.split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QString me = myId();
    if (!room.contains(me))
        room << me;
    if (members.join(QLatin1Char(',')) != room.join(QLatin1Char(','))) {
        ChatSession::loadSessionDetail(sessionId, true);
        if (IContextService* ctx = context())
            ctx->OnUpdateSession(*session, kEventMembersChanged);
    }
    return true;
}

void EventMessageReceiver::onImConnected()
{
    if (SessionData::isCustomerService())
        return;
    // The first look-up asks the REST service and may take many seconds:
    // never on the GUI thread. Nobody waits for the room to exist.
    QThreadPool::globalInstance()->start([] {
        HVSession* service = ChatSession::getServiceSession();
        if (!service)
            return;
        if (IImAccountService* im = HVPlatform::instance()->getImAccountService())
            im->CreateSession(*service);
    });
}
