#include "HVRoomManager.h"

#include "HVAdminQuery.h"
#include "HVClient.h"
#include "HVConfiger.h"
#include "HVContextServiceImpl.h"
#include "HVEventMessage.h"
#include "HVHeldRoomLines.h"
#include "HVImAccount.h"
#include "HVImAccountServiceImpl.h"
#include "HVMUCRoom.h"
#include "HVMessage.h"
#include "HVMessageManager.h"
#include "HVOccupantId.h"
#include "HVPlatform.h"
#include "HVRoomConfigForm.h"
#include "HVRoomLineStore.h"
#include "HVRoommates.h"
#include "HVStamp.h"
#include "HVUser.h"
#include "HVUtils.h"
#include "IContextService.h"
#include "IHVCodec.h"
#include "PersistenceWriteBatch.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLoggingCategory>

#include <gloox/dataform.h>
#include <gloox/delayeddelivery.h>
#include <gloox/iq.h>
#include <gloox/message.h>
#include <gloox/messagefilter.h>
#include <gloox/messagesession.h>
#include <gloox/tag.h>

#include <algorithm>
#include <memory>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcXmpp)

namespace {

constexpr auto kSystemUser = "systemmucuser";
constexpr auto kMemberListSubject = "room_member_list";
constexpr int kUniqueNameWaitMs = 3000;
constexpr int kUniqueNameStepMs = 50;

IContextService* context()
{
    return HVPlatform::instance()->getContextService();
}

// A room as the manager keeps it: its table and members, without the
// messages the context service holds. The manager copies its record at each
// join and own presence; with the messages, that grew with every line held.
HVSession roomRecord(const HVSession& session)
{
    HVSession record;
    record.copy(*session.snapshotCopy());
    return record;
}

QString ownId(HVImAccount* account)
{
    IContextService* ctx = context();
    const HVUser* me = ctx ? ctx->GetMySelf() : nullptr;
    return me && !me->getID().isEmpty() ? me->getID() : account->userId();
}

QString roomAddress(const QString& roomId, const QString& nick)
{
    return HVRoomLineStore::roomAddress(roomId, nick);
}

std::string roomJid(const QString& roomId, const QString& nick)
{
    return roomAddress(roomId, nick).toStdString();
}

// A room message as far as it does not depend on who sent it.
// Kept means it came from the server's store: the room hands a member who
// is away her lines there, to her bare address; what it sends her live goes
// to her connection, whatever delay a poster put on it.
bool cameFromStore(const gloox::Message& msg)
{
    return HVMessageManager::keptOffline(msg) && msg.to().resource().empty();
}

HVMessage roomLine(const gloox::Message& msg)
{
    HVMessage message;
    message.setSessionId(QString::fromStdString(msg.from().username()));
    // A line the room dates is its history (or, dated by the server, kept
    // for the user) also when the server's own stamp gives its time: counted
    // as live, a history line this home never held would be unread here
    // though another computer took it. A poster's own delay is no history:
    // the room service strips only claims of the room's.
    QString timeText;
    const bool kept = cameFromStore(msg);
    if (const gloox::DelayedDelivery* delay = msg.when()) {
        timeText = QString::fromStdString(delay->stamp());
        message.setDelay(kept || delay->from().bare() == msg.from().bare());
    }
    if (const auto* stamp = msg.findExtension<HVStamp>(HVStamp::kType))
        timeText = QString::fromStdString(stamp->text());
    message.setKept(kept);
    HVMessageManager::applyTime(message, timeText);
    if (const auto* mates = msg.findExtension<HVRoommates>(HVRoommates::kType))
        message.setRoommates(QString::fromStdString(mates->text()));
    return message;
}

// Catches the answer of a unique-name request on the connection thread.
class NameCatcher final : public HVMUCRoomHandler
{
public:
    void handleMUCParticipantPresence(gloox::MUCRoom*, const gloox::MUCRoomParticipant, const gloox::Presence&) override
    {
    }
    void handleMUCMessage(gloox::MUCRoom*, const gloox::Message&, bool) override {}
    bool handleMUCRoomCreation(gloox::MUCRoom*) override { return false; }
    void handleMUCSubject(gloox::MUCRoom*, const std::string&, const std::string&) override {}
    void handleMUCInviteDecline(gloox::MUCRoom*, const gloox::JID&, const std::string&) override {}
    void handleMUCError(gloox::MUCRoom*, gloox::StanzaError) override {}
    void handleMUCInfo(gloox::MUCRoom*, int, const std::string&, const gloox::DataForm*) override {}
    void handleMUCItems(gloox::MUCRoom*, const gloox::Disco::ItemList&) override {}
    void HandleRoomNameReturn(gloox::MUCRoom*, const std::string& name) override
    {
        QMutexLocker lock(&mutex);
        this->name = QString::fromStdString(name);
    }
    QString result()
    {
        QMutexLocker lock(&mutex);
        return name;
    }

    std::unique_ptr<HVMUCRoom> room;

private:
    QMutex mutex;
    QString name;
};

} // namespace

HVRoomManager::HVRoomManager(HVImAccount* account)
    : m_account(account)
    , m_held(std::make_unique<HVHeldRoomLines>())
    , m_lines(std::make_unique<HVRoomLineStore>([account] { return ownId(account); }, *m_held))
{
    getRoomList();
}

HVRoomManager::~HVRoomManager()
{
    m_lines.reset();
    QMutexLocker lock(&m_roomMutex);
    qDeleteAll(m_rooms.keys());
    qDeleteAll(m_serviceRooms);
    qDeleteAll(m_leftRooms);
}

QStringList HVRoomManager::roomList() const
{
    QMutexLocker lock(&m_roomMutex);
    return m_roomList;
}

HVMUCRoom* HVRoomManager::newRoom(const QString& roomId, bool withConfigHandler)
{
    auto* room = new HVMUCRoom(m_account->getClient(), gloox::JID(roomJid(roomId, ownId(m_account))), this,
                               withConfigHandler ? this : nullptr);
    // Whatever makes it join first (a message, the member list, a change).
    requestMissedHistory(room, roomId);
    return room;
}

HVMUCRoom* HVRoomManager::getRoomPtr(const QString& id)
{
    QMutexLocker lock(&m_roomMutex);
    // Only compared as a key, never followed: a room gone since is not found.
    if (HVMUCRoom* known = m_roomById.value(id)) {
        const auto it = m_rooms.constFind(known);
        if (it != m_rooms.cend() && it.value().getID() == id)
            return known;
    }
    for (auto it = m_rooms.cbegin(); it != m_rooms.cend(); ++it) {
        if (it.value().getID() == id) {
            m_roomById.insert(id, it.key());
            return it.key();
        }
    }
    m_roomById.remove(id);
    return nullptr;
}

bool HVRoomManager::storedSession(gloox::MUCRoom* room, HVSession* copy)
{
    QMutexLocker lock(&m_roomMutex);
    auto it = m_rooms.constFind(static_cast<HVMUCRoom*>(room));
    if (it == m_rooms.cend())
        return false;
    copy->copy(it.value());
    return true;
}

void HVRoomManager::getRoomList()
{
    m_account->post([this] {
        if (!m_listAsked)
            askRoomList();
    });
}

void HVRoomManager::askRoomList()
{
    m_listAsked = true;
    const std::string service
        = (HVConfiger::instance()->getMucBaseDomain() + QLatin1Char('/') + ownId(m_account)).toStdString();
    auto* room = new HVMUCRoom(m_account->getClient(), gloox::JID(service), this, this);
    {
        QMutexLocker lock(&m_roomMutex);
        m_serviceRooms.insert(room);
    }
    room->getRoomItems();
}

QString HVRoomManager::requestUniqueRoomName()
{
    auto catcher = std::make_shared<NameCatcher>();
    const std::string service = (HVConfiger::instance()->getMucBaseDomain() + QLatin1Char('/') + ownId(m_account))
                                    .toStdString();
    m_account->post([this, catcher, service] {
        catcher->room = std::make_unique<HVMUCRoom>(m_account->getClient(), gloox::JID(service), catcher.get());
        catcher->room->RequestUniqueRoomName();
    });
    HVImAccountServiceImpl::waitFor([catcher] { return !catcher->result().isEmpty(); }, kUniqueNameWaitMs,
                                    kUniqueNameStepMs);
    const QString name = catcher->result();
    // The room object goes on the thread that uses it.
    m_account->post([catcher] { catcher->room.reset(); });
    return name;
}

void HVRoomManager::createRoom(const HVSession& session)
{
    HVSession copy(session);
    m_account->post([this, copy] {
        {
            QMutexLocker lock(&m_roomMutex);
            m_quitRoomIds.remove(copy.getID());
        }
        doCreateRoom(copy);
    });
}

void HVRoomManager::doCreateRoom(const HVSession& session)
{
    HVMUCRoom* room = getRoomPtr(session.getID());
    if (!room)
        room = newRoom(session.getID());
    m_createAsked.insert(room);
    room->join();
    {
        QMutexLocker lock(&m_roomMutex);
        HVSession copy;
        copy.copy(session);
        m_rooms[room] = copy;
    }
    std::list<std::string> jids;
    for (const QString& member : session.members())
        jids.push_back(HVUtils::getJidString(member).toStdString());
    if (jids.empty())
        qWarning().noquote() << "no members when create session: " << session.getID();
    room->EnsureGroupMembers(jids);
    room->Join(gloox::Presence::Available);
}

void HVRoomManager::joinRoom(const QString& roomId)
{
    m_account->post([this, roomId] {
        {
            QMutexLocker lock(&m_roomMutex);
            m_quitRoomIds.remove(roomId);
        }
        doJoinRoom(roomId);
    });
}

HVMUCRoom* HVRoomManager::doJoinRoom(const QString& roomId)
{
    HVMUCRoom* room = getRoomPtr(roomId);
    if (!room) {
        room = newRoom(roomId);
        room->join();
        IContextService* ctx = context();
        HVSession* session = ctx ? ctx->GetSession(roomId) : nullptr;
        QMutexLocker lock(&m_roomMutex);
        if (session) {
            m_rooms[room] = roomRecord(*session);
        } else {
            m_leftRooms.append(room);
        }
    } else if (!room->entered()) {
        // A new room object has asked already. An entered room sends no
        // join, so no history: not worth a walk over its lines, which every
        // line of an offline backlog would pay.
        requestMissedHistory(room, roomId);
    }
    room->Join(gloox::Presence::Available);
    return room;
}

void HVRoomManager::requestMissedHistory(HVMUCRoom* room, const QString& roomId)
{
    // The room's history since the newest stored message (its id keeps that
    // one once); none for a room with nothing stored, whose old lines would
    // all count as unread. Anything older than the newest stored message is
    // old news even when this client never saw it. A room named by its
    // lines from the server's offline store asks the same: a full store
    // refuses newer lines, and only the room's history still has them.
    IContextService* ctx = context();
    // The catch-up pages the room from its newest line the server dated,
    // and a member's client not in the room is sent its lines meanwhile:
    // the room's history here would bring the same lines a second time, up
    // to a page a room, while the server is still sending the kept ones.
    if (pagedRoomHistory()) {
        m_held->askedSince(roomId, 0);
        room->setRequestHistory(0, gloox::MUCRoom::HistoryMaxStanzas);
        return;
    }
    qint64 newest = 0;
    for (const HVMessage* message : ctx ? ctx->GetHVMessageList(roomId) : QList<HVMessage*>()) {
        if (message)
            newest = std::max<qint64>(newest, static_cast<qint64>(message->getTime()));
    }
    // A held line is as good as stored: it goes out before the history comes.
    // Asked since an older line instead, the history would bring back lines
    // this client has on disk but not in memory, each counted unread again.
    newest = std::max(newest, m_held->newest(roomId));
    if (newest <= 0) {
        m_held->askedSince(roomId, 0);
        room->setRequestHistory(0, gloox::MUCRoom::HistoryMaxStanzas);
        return;
    }
    // Asked in whole seconds, the history repeats the held lines of the
    // newest one's second (a whole backlog when it came in a burst) and any
    // the server's store sends after the join: dropped before decoding.
    const qint64 sinceMs = newest - newest % 1000;
    m_held->askedSince(roomId, sinceMs);
    const QDateTime since = QDateTime::fromMSecsSinceEpoch(sinceMs, Qt::UTC);
    room->setRequestHistory(since.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")).toStdString());
}

void HVRoomManager::quitRoom(const QString& roomId)
{
    m_account->post([this, roomId] {
        // What came before an occupant list that will not be waited for,
        // and what came before the quit, stored before the room goes.
        releaseLines(roomId);
        m_lines->drain();
        HVMUCRoom* room = getRoomPtr(roomId);
        if (!room) {
            doJoinRoom(roomId);
            room = getRoomPtr(roomId);
        }
        if (!room)
            return;
        room->ExitFromGroup({m_account->getClient()->jid().bare()});
        room->leave();
        QMutexLocker lock(&m_roomMutex);
        m_rooms.remove(room);
        m_occupants.remove(room);
        m_leftRooms.append(room);
        m_quitRoomIds.insert(roomId);
    });
}

bool HVRoomManager::sendGroupMessage(HVMessage& msg)
{
    HVMessage copy;
    copy.copy(msg);
    IHVCodec* codec = HVPlatform::instance()->getCodecImpl();
    const std::string body = codec ? codec->Encode(copy).toStdString() : std::string();
    const QString sessionId = msg.getSessionId();
    return m_account->postSend([this, sessionId, body] {
        HVMUCRoom* room = getRoomPtr(sessionId);
        if (!room) {
            IContextService* ctx = context();
            if (HVSession* session = ctx ? ctx->GetSession(sessionId) : nullptr) {
                HVSession copy;
                copy.copy(*session);
                doCreateRoom(copy);
            }
            room = getRoomPtr(sessionId);
        }
        if (!room)
            return;
        // Entered again first where the stream that entered it has ended:
        // the server takes a line only from an occupant. The join goes out
        // before the line, so the line is the occupant's.
        doJoinRoom(sessionId);
        room->send(body);
    }, [copy] { HVImAccount::markFailed(copy); });
}

void HVRoomManager::modifyMembers(const HVSession& session)
{
    HVSession copy(session);
    m_account->post([this, copy] {
        HVMUCRoom* room = getRoomPtr(copy.getID());
        if (!room) {
            doCreateRoom(copy);
            return;
        }
        room->setRequestHistory(0, gloox::MUCRoom::HistoryMaxStanzas);
        std::list<std::string> jids;
        for (const QString& member : copy.members())
            jids.push_back(HVUtils::getJidString(member).toStdString());
        room->AddGroupMember(jids);
    });
}

void HVRoomManager::modifyMemeber(const HVSession& session, const QString& memberId, bool remove)
{
    HVSession copy(session);
    const std::string jid = (memberId + HVConfiger::instance()->getDomain()).toStdString();
    m_account->post([this, copy, jid, remove] {
        HVMUCRoom* room = getRoomPtr(copy.getID());
        if (!room) {
            room = newRoom(copy.getID());
            QMutexLocker lock(&m_roomMutex);
            m_rooms[room] = roomRecord(copy);
        }
        room->Join(gloox::Presence::Available);
        HVClient* client = m_account->getClient();
        gloox::IQ iq(gloox::IQ::Set, gloox::JID(room->name() + "@" + room->service()), client->getID());
        iq.addExtension(new HVAdminQuery(remove ? "none" : "admin", jid));
        client->send(iq, room, remove ? gloox::SetANone : gloox::SetAdmin);
    });
}

void HVRoomManager::getRoomMembers(const HVSession& session)
{
    HVSession copy(session);
    m_account->post([this, copy] {
        HVMUCRoom* room = getRoomPtr(copy.getID());
        if (!room) {
            room = newRoom(copy.getID());
            room->Join(gloox::Presence::Available);
            QMutexLocker lock(&m_roomMutex);
            m_rooms[room] = roomRecord(copy);
        }
        room->getRoomItems();
    });
}

void HVRoomManager::leaveRooms()
{
    QMutexLocker lock(&m_roomMutex);
    for (HVMUCRoom* room : m_rooms.keys())
        room->leave();
}

namespace {

// gloox hands a message session's handler only messages with a body; its
// filters see every one. The session deletes it.
class BodilessRoomNotices final : public gloox::MessageFilter
{
public:
    BodilessRoomNotices(gloox::MessageSession* session, HVRoomManager* manager)
        : gloox::MessageFilter(session)
        , m_manager(manager)
    {
    }
    void decorate(gloox::Message&) override { }
    void filter(gloox::Message& msg) override
    {
        if (msg.body().empty())
            m_manager->handleRoomNotice(msg);
    }

private:
    HVRoomManager* m_manager;
};

} // namespace

void HVRoomManager::handleMessageSession(gloox::MessageSession* session)
{
    session->registerMessageHandler(this);
    // Once a room's line came before it was entered, gloox keeps handing
    // the room's messages to this session, its member-list notice too.
    new BodilessRoomNotices(session, this);
}

void HVRoomManager::handleRoomNotice(const gloox::Message& msg)
{
    // Taken as the entered room takes it.
    if (!fromRoomService(msg.from()))
        return;
    if (HVMUCRoom* room = getRoomPtr(QString::fromStdString(msg.from().username())))
        handleMUCMessage(room, msg, false);
}

void HVRoomManager::streamEnded()
{
    m_listAsked = false;
    // Kept lines that ended before the stream did are finished with first.
    finishBacklog();
    // What waited for the backlog goes out below, under the rooms' addresses.
    const HVRoomBacklog::StreamEnd ended = m_backlog.streamEnded();
    m_lines->drain();
    // Every line it handed over is stored: what it had not yet handed over
    // is owed, and the catch-ups wait for the next stream's kept lines.
    if (ended.bound) {
        if (HVContextServiceImpl* context = HVPlatform::instance()->getContextServiceImpl())
            context->StreamEnded(ended.keptLinesEnded);
    } else if (!ended.lostBefore) {
        // No stream yet: the catch-ups need not wait for one.
        keptLinesComing(false);
    }
    m_madeRooms.clear();
    m_createAsked.clear();
    QList<HVMUCRoom*> rooms;
    m_held->clearRepeats();
    const QStringList held = m_held->rooms();
    {
        QMutexLocker lock(&m_roomMutex);
        rooms = m_rooms.keys() + m_leftRooms;
        // The server took the user out of every room with the stream: the
        // rooms she was in, and those about to be joined, are joined again
        // once the next stream's backlog is in, as at a login. Their
        // occupants come again with those joins.
        for (auto it = m_rooms.cbegin(); it != m_rooms.cend(); ++it) {
            const QString id = it.value().getID();
            if (!it.key()->entered() || id.isEmpty())
                continue;
            m_backlog.returnTo(id);
        }
        m_occupants.clear();
    }
    for (HVMUCRoom* room : qAsConst(rooms))
        room->streamEnded();
    for (const QString& roomId : qAsConst(held))
        releaseLines(roomId);
}

void HVRoomManager::handleMUCConfigList(gloox::MUCRoom*, const gloox::MUCListItemList&, gloox::MUCOperation) {}

void HVRoomManager::handleMUCRequest(gloox::MUCRoom*, const gloox::DataForm&) {}

void HVRoomManager::handleMUCConfigForm(gloox::MUCRoom* room, const gloox::DataForm& form)
{
    // A room the join made stays locked until its form is submitted.
    const bool made = m_madeRooms.remove(room);
    HVSession session;
    if (!storedSession(room, &session))
        return;
    const HVRoomConfigForm settings(session.getName().toStdString());
    // Every submit tells the occupants that the configuration changed: a
    // room that has it is left as it is.
    if (made || !settings.heldBy(form))
        room->setRoomConfig(settings.submit(form));
    else
        OnCreateRoomResult(room, true);
}

void HVRoomManager::handleMUCConfigResult(gloox::MUCRoom* room, bool success, gloox::MUCOperation operation)
{
    switch (operation) {
    case gloox::SetANone:
    case gloox::SetOutcast:
    case gloox::SetMember:
    case gloox::SetAdmin:
    case gloox::SetOwner:
    case gloox::StoreMemberList:
    case gloox::StoreAdminList:
    case gloox::StoreOwnerList:
    case gloox::StoreBanList:
        // Any answer to a member change ends the wait for it.
        finishChange(room);
        break;
    default:
        break;
    }
    qDebug().noquote() << QCoreApplication::translate("HVRoomManager", "handleMUCConfigureResult : result = %1,opt:%2")
                              .arg(success)
                              .arg(int(operation));
}

void HVRoomManager::finishChange(gloox::MUCRoom* room)
{
    HVSession session;
    if (!storedSession(room, &session))
        return;
    IContextService* ctx = context();
    if (HVSession* held = ctx ? ctx->GetSession(session.getID()) : nullptr)
        held->setState(HV_SESSION_READY);
}

void HVRoomManager::OnRequestRoomResult(gloox::MUCRoom* room, bool success, const std::string&)
{
    const bool made = m_madeRooms.contains(room);
    const bool asked = m_createAsked.remove(room);
    // Only the room's owner may read and set its configuration, and it needs
    // setting only where the user made the room: the join that made it, or a
    // room she asked to make and owns. Asked at every join, the server
    // refused it for every room of another's.
    HVSession session;
    if (success && (made || (asked && room->affiliation() == gloox::AffiliationOwner)) && storedSession(room, &session))
        room->requestRoomConfig();
    else
        m_madeRooms.remove(room);
}

void HVRoomManager::OnCreateRoomResult(gloox::MUCRoom* room, bool success)
{
    if (!success)
        return;
    HVSession session;
    // Copied under the room lock, handed over after it: the context service
    // may call back into the room manager.
    if (!storedSession(room, &session))
        return;
    IContextService* ctx = context();
    if (!ctx)
        return;
    ctx->OnAddSession(session);
    if (HVSession* held = ctx->GetSession(session.getID()))
        held->setState(HV_SESSION_READY);
}

void HVRoomManager::handleMUCParticipantPresence(gloox::MUCRoom* room, const gloox::MUCRoomParticipant participant,
                                                 const gloox::Presence& presence)
{
    if (!participant.nick)
        return;
    const QString nick = QString::fromStdString(participant.nick->resource());
    // The occupant's own address, where the room shows it; only users of
    // this domain are members.
    QString ownUser;
    if (participant.jid
        && (QLatin1Char('@') + QString::fromStdString(participant.jid->server()))
                   .compare(HVConfiger::instance()->getDomain(), Qt::CaseInsensitive)
            == 0)
        ownUser = QString::fromStdString(participant.jid->username());
    {
        QMutexLocker lock(&m_roomMutex);
        if (presence.subtype() == gloox::Presence::Unavailable)
            m_occupants[room].remove(nick);
        else
            m_occupants[room].insert(nick, ownUser);
    }
    if ((participant.flags & gloox::UserSelf) && presence.subtype() != gloox::Presence::Unavailable)
        releaseLines(QString::fromStdString(room->name()), room);
}

bool HVRoomManager::isSystemSender(gloox::MUCRoom* room, const QString& nick, const gloox::Message* msg)
{
    if (nick != QLatin1String(kSystemUser))
        return false;
    // An occupant may take the name; only the room itself speaks as it.
    if (msg && msg->findExtension(HVOccupantId::kType)) {
        qCWarning(lcXmpp).noquote() << "an occupant's message as" << nick << "- dropped";
        return false;
    }
    QMutexLocker lock(&m_roomMutex);
    if (room && m_occupants.value(room).contains(nick)) {
        qCWarning(lcXmpp).noquote() << "an occupant speaks as" << nick << "- dropped";
        return false;
    }
    return true;
}

QString HVRoomManager::attributedSender(gloox::MUCRoom* room, const QString& nick)
{
    QMutexLocker lock(&m_roomMutex);
    const QHash<QString, QString> occupants = m_occupants.value(room);
    const auto it = occupants.constFind(nick);
    if (it == occupants.cend())
        return nick;
    if (it.value() == nick)
        return nick;
    if (!it.value().isEmpty()) {
        qCWarning(lcXmpp).noquote() << "occupant" << it.value() << "posts under the nickname" << nick;
        return it.value();
    }
    return roomAddress(QString::fromStdString(room->name()), nick);
}

bool HVRoomManager::knowsOccupants(gloox::MUCRoom* room)
{
    QMutexLocker lock(&m_roomMutex);
    return m_occupants.value(room).contains(QString::fromStdString(room->nick()));
}

bool HVRoomManager::pagedRoomHistory()
{
    IContextService* ctx = context();
    return ctx && ctx->PagesRoomHistory();
}

void HVRoomManager::fileRoom(const QString& roomId)
{
    // The room is filed under its conversation before its join makes it, as
    // it would be had its line been stored first.
    IContextService* ctx = context();
    if (ctx && !ctx->GetSession(roomId)) {
        HVSession session;
        session.setID(roomId);
        session.setType(HV_SESSION_ROOM);
        ctx->OnAddSession(session);
    }
}

void HVRoomManager::holdLine(const gloox::Message& msg, const QString& roomId, const QString& nick)
{
    if (msg.body().empty())
        return;
    fileRoom(roomId);
    const QString body = QString::fromStdString(msg.body());
    if (m_held->hold(roomId, roomLine(msg), nick, body, msg.when() != nullptr))
        return;
    deliverLine(roomLine(msg), body, roomAddress(roomId, nick), nick, false, msg.when() != nullptr);
}

void HVRoomManager::releaseLines(const QString& roomId, gloox::MUCRoom* room)
{
    const QList<HVHeldRoomLines::Line> lines = m_held->release(roomId);
    if (lines.isEmpty())
        return;
    // A room's backlog is stored in one go, not a commit or two a line;
    // its session's row once, as it stands at the end (the list may have
    // reset the count meanwhile: the room is open).
    PersistenceWriteBatch batch(HVPlatform::instance()->getDataPersistence());
    HVContextServiceImpl::LineBurst burst(HVPlatform::instance()->getContextServiceImpl());
    for (const HVHeldRoomLines::Line& held : lines)
        deliverLine(held.line, held.body, room ? attributedSender(room, held.nick) : roomAddress(roomId, held.nick),
                    held.nick, false, held.history);
}

void HVRoomManager::handleMUCSubject(gloox::MUCRoom* room, const std::string& nick, const std::string& subject)
{
    historyEnded(QString::fromStdString(room->name()));
    // gloox hands subject changes here rather than to handleMUCMessage.
    if (subject != kMemberListSubject || nick != kSystemUser)
        return;
    if (!isSystemSender(room, QString::fromStdString(nick)))
        return;
    HVSession session;
    if (storedSession(room, &session))
        static_cast<HVMUCRoom*>(room)->getRoomItems();
}

void HVRoomManager::handleMUCMessage(gloox::MUCRoom* room, const gloox::Message& msg, bool)
{
    if (!msg.when())
        historyEnded(QString::fromStdString(room->name()));
    if (msg.subtype() != gloox::Message::Groupchat)
        return;
    const QString nick = QString::fromStdString(msg.from().resource());
    if (nick == QLatin1String(kSystemUser)) {
        if (!isSystemSender(room, nick, &msg))
            return;
        HVSession session;
        if (msg.subject() == kMemberListSubject && storedSession(room, &session))
            static_cast<HVMUCRoom*>(room)->getRoomItems();
        return;
    }
    handleRoomMessage(msg, nick, attributedSender(room, nick), true);
}

bool HVRoomManager::fromRoomService(const gloox::JID& from)
{
    return !from.username().empty()
        && QString::fromStdString(from.server()).compare(HVConfiger::instance()->getMucBaseDomain(), Qt::CaseInsensitive)
        == 0;
}

void HVRoomManager::handleMessage(const gloox::Message& msg, gloox::MessageSession*)
{
    if (msg.subtype() != gloox::Message::Chat && msg.subtype() != gloox::Message::Groupchat)
        return;
    if (!fromRoomService(msg.from())) {
        qCWarning(lcXmpp).noquote() << "groupchat stanza dropped: not from a room of"
                                    << HVConfiger::instance()->getMucBaseDomain() << "- from"
                                    << QString::fromStdString(msg.from().full());
        return;
    }
    const QString roomId = QString::fromStdString(msg.from().username());
    {
        QMutexLocker lock(&m_roomMutex);
        if (m_quitRoomIds.contains(roomId))
            return;
    }
    if (!msg.when())
        historyEnded(roomId);
    const QString nick = QString::fromStdString(msg.from().resource());
    HVMUCRoom* room = getRoomPtr(roomId);
    const bool known = room && knowsOccupants(room);
    if (nick == QLatin1String(kSystemUser)) {
        if (!isSystemSender(nullptr, nick, &msg))
            return;
        handleRoomMessage(msg, nick, nick, false);
    } else if (known) {
        // gloox keeps handing the room's messages here once one came before
        // the room was entered.
        handleRoomMessage(msg, nick, attributedSender(room, nick), false);
    } else if (cameFromStore(msg) && pagedRoomHistory()) {
        // Kept while she was away: who holds the nickname now says nothing
        // of who wrote under it then, so the line is shown as it comes,
        // under its nickname, as a poster's who left is. (Where the join
        // asks the room's history, it is held to be known among the lines
        // that history repeats.)
        fileRoom(roomId);
        handleRoomMessage(msg, nick, nick, false);
    } else {
        holdLine(msg, roomId, nick);
    }
    if (!known && m_backlog.joinsWait()) {
        m_backlog.deferJoin(roomId);
        return;
    }
    joinForLine(roomId);
}

void HVRoomManager::joinForLine(const QString& roomId)
{
    // A join gloox does not send (the room counts as entered since a stream
    // that ended) brings no occupant list to wait for.
    if (!doJoinRoom(roomId)->awaitsOccupants())
        releaseLines(roomId);
}

void HVRoomManager::handleRoomMessage(const gloox::Message& msg, const QString& nick, const QString& sender,
                                     bool fromRoomHandler)
{
    // Status notices of the room (configuration changed and the like) carry
    // no body: they are not chat messages.
    if (msg.body().empty() && sender != QLatin1String(kSystemUser))
        return;
    if (msg.when() && repeatsHeldLine(msg, nick))
        return;
    deliverLine(roomLine(msg), QString::fromStdString(msg.body()), sender, nick,
                !fromRoomHandler && sender == QLatin1String(kSystemUser), msg.when() != nullptr);
}

void HVRoomManager::historyEnded(const QString& roomId)
{
    m_held->historyEnded(roomId);
}

bool HVRoomManager::repeatsHeldLine(const gloox::Message& msg, const QString& nick)
{
    return m_held->takeRepeat(
        QString::fromStdString(msg.from().username()), nick, QString::fromStdString(msg.body()));
}

void HVRoomManager::deliverLine(HVMessage line, const QString& body, const QString& sender, const QString& nick,
                                bool system, bool history)
{
    m_lines->deliver(std::move(line), body, sender, nick, system, history, m_backlog.open());
}

void HVRoomManager::handleMUCError(gloox::MUCRoom* room, gloox::StanzaError error)
{
    if (error == gloox::StanzaErrorForbidden) {
        HVEventMessage event;
        event.setID(QString::fromStdString(room->name()));
        event.setOptionEnum(error);
        event.setInfoString(QStringLiteral("聊天出错了"));
        HVPlatform::instance()->getContextServiceImpl()->Notify(26, event);
    }
    finishChange(room);
    // A refused join brings no occupant list.
    releaseLines(QString::fromStdString(room->name()));
    qDebug().noquote() << "muc error: " << QString::fromStdString(room->name()) << " " << int(error);
}

void HVRoomManager::handleMUCInfo(gloox::MUCRoom* room, int, const std::string& name, const gloox::DataForm*)
{
    HVSession session;
    session.setID(QString::fromStdString(room->name()));
    session.setName(QString::fromStdString(name));
    session.setType(HV_SESSION_ROOM);
    {
        QMutexLocker lock(&m_roomMutex);
        auto* key = static_cast<HVMUCRoom*>(room);
        if (m_rooms.contains(key)) {
            m_rooms[key].setName(session.getName());
            m_rooms[key].setID(session.getID());
        } else {
            HVSession stored;
            stored.copy(session);
            m_rooms.insert(key, stored);
        }
    }
    if (IContextService* ctx = context())
        ctx->OnUpdateSession(session, 0);
}

void HVRoomManager::handleMUCItems(gloox::MUCRoom* room, const gloox::Disco::ItemList& items)
{
    if (items.empty())
        return;
    if (room->name().empty())
        handleRooms(items);
    else
        handleMembers(room, items);
}

void HVRoomManager::handleRooms(const gloox::Disco::ItemList& items)
{
    QList<HVSession> unknown;
    {
        QMutexLocker lock(&m_roomMutex);
        IContextService* ctx = context();
        for (const gloox::Disco::Item* item : items) {
            const QString id = QString::fromStdString(item->jid().username());
            m_roomList << id;
            if (id.isEmpty() || !ctx || ctx->GetSession(id) || m_quitRoomIds.contains(id))
                continue;
            HVSession session;
            session.setID(id);
            session.setName(QString::fromStdString(item->name()));
            session.setType(HV_SESSION_ROOM);
            unknown << session;
        }
    }
    // The service lists the rooms the user belongs to: a room the user has
    // no conversation for yet (a first login, a room made elsewhere) gets
    // one, so that it is listed before its next message arrives.
    if (IContextService* ctx = context()) {
        for (const HVSession& session : unknown)
            ctx->OnAddSession(session);
    }
}

void HVRoomManager::handleMembers(gloox::MUCRoom* room, const gloox::Disco::ItemList& items)
{
    HVSession copy;
    {
        QMutexLocker lock(&m_roomMutex);
        auto it = m_rooms.find(static_cast<HVMUCRoom*>(room));
        if (it == m_rooms.end())
            return;
        copy.copy(it.value());
        copy.clearUsers();
        for (const gloox::Disco::Item* item : items)
            copy.addUser(QString::fromStdString(item->name()));
        it.value().copy(copy);
    }
    if (IContextService* ctx = context())
        ctx->OnUpdateSession(copy, 1);
}

bool HVRoomManager::handleMUCRoomCreation(gloox::MUCRoom* room)
{
    // The join made the room: the server keeps it locked until its
    // configuration is in, which the join's answer asks for.
    m_madeRooms.insert(room);
    return false;
}

void HVRoomManager::handleMUCInviteDecline(gloox::MUCRoom*, const gloox::JID&, const std::string&) {}
