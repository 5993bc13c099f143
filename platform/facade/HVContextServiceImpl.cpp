#include "HVContextServiceImpl.h"

#include "HVContext.h"
#include "HVContextEvent.h"
#include "HVEventMessage.h"
#include "HVLoginInfo.h"
#include "HVMessage.h"
#include "HVOrganize.h"
#include "HVSession.h"
#include "HVUnion.h"
#include "HVUser.h"
#include "IBusiProcess.h"
#include "IDataPersitenceService.h"
#include "IHVCodec.h"
#include "IImAccountService.h"
#include "IRoomHistorySource.h"
#include "ListManager.h"
#include "LoggerHelper.h"
#include "ServerClock.h"

#include <QDateTime>
#include <QHash>
#include <QJsonDocument>
#include <QList>
#include <QStringList>
#include <QThreadPool>

#include <algorithm>
#include <optional>
#include <utility>

Q_LOGGING_CATEGORY(lcHvPlatform, "hvplatform")
Q_LOGGING_CATEGORY(lcNoSessionId, "no session id")

namespace {

constexpr auto kNoticeSession = "hv_sys_msg";
constexpr int kSessionMessageLimit = 1000;
// Rooms catching up side by side.
constexpr int kRoadThreads = 4;
// The chat server's store of what comes while a user is away from every
// computer holds this many lines by default (prosody's
// storage_archive_item_limit) and refuses what comes after.
constexpr int kServerKeepsAtMost = 10000;

QString unknownIfEmpty(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("未知错误") : text;
}

// The part of an id before its first "a", when the "a" is not the first
// character: such ids name a sub-account of that main user.
int subAccountSplit(const QString& id)
{
    const int at = id.indexOf(QLatin1Char('a'));
    return at >= 1 ? at : -1;
}

// A line counts as unread when another wrote it and it is shown.
bool countsAsUnread(const HVMessage& message, const HVUser* me)
{
    return message.getIsShow() && !(me && message.getSenderId() == me->getID());
}

} // namespace

bool HVContextServiceImpl::serverDated(const HVMessage& message, qint64 now)
{
    return message.getSendStatus() == HVMessage::Sent
        && static_cast<qint64>(message.getTime()) <= ServerClock::latest(now);
}

HVContextServiceImpl::HVContextServiceImpl(PluginSource plugins)
    : m_plugins(std::move(plugins))
    , m_events(std::make_unique<HVContextEvent>())
    , m_store(std::make_unique<HVContext>())
    , m_keptLimit(kServerKeepsAtMost)
    , m_roadPool(std::make_unique<QThreadPool>())
{
    m_roadPool->setMaxThreadCount(kRoadThreads);
    ListManager::setUpdateNotifier([this](const QString& listName, const QString& itemId, bool added) {
        OnDataUpdate(listName, itemId, added);
    });
}

HVContextServiceImpl::~HVContextServiceImpl()
{
    // Catch-ups under way end before what they use goes.
    m_roadPool.reset();
    ListManager::setUpdateNotifier(nullptr);
    m_store.reset();
    m_events.reset();
}

void HVContextServiceImpl::Regist(QObject* receiver, const char* slot)
{
    m_events->Regist(receiver, slot);
}

void HVContextServiceImpl::RegistPlatFormLog(QObject* receiver, const char* slot)
{
    m_events->RegistPlatFormLog(receiver, slot);
}

void HVContextServiceImpl::Notify(unsigned int type, const HVEventMessage& message)
{
    m_events->Notify(type, message);
}

void HVContextServiceImpl::NotifyLog(const QString& text)
{
    m_events->NotifyLog(text);
}

void HVContextServiceImpl::raise(unsigned int type, const QString& id, const QString& text)
{
    HVEventMessage message;
    message.setID(id);
    message.setInfoString(text);
    Notify(type, message);
}

void HVContextServiceImpl::DefineList(QString name, ListManager* list)
{
    m_store->defineList(name, list);
}

void HVContextServiceImpl::OnDataUpdate(QString listName, QString itemId, bool added)
{
    raise(added ? 12 : 13, itemId, listName);
}

void HVContextServiceImpl::OnFinishedLogin(unsigned int type, QString text)
{
    qCDebug(lcHvPlatform) << "in OnFinishedLogin(unsigned int,QString):" << type;
    const QString eventText = unknownIfEmpty(text);
    if (type == 1) {
        {
            // The server hands over its store at each login, emptied then.
            QMutexLocker locker(&m_messageLock);
            m_keptLines = 0;
            m_newestKept = 0;
        }
        if (HVUser* me = GetMySelf())
            LoggerHelper::setLogFileSuffix(me->getUserName());
        const Plugins plugins = m_plugins();
        if (plugins.business)
            plugins.business->DefineLists();
        QMap<QString, HVSession> sessions;
        if (plugins.persistence) {
            sessions = plugins.persistence->LoadSessions();
            QMutexLocker whole(&m_wholeLock);
            m_storeWasNew = !plugins.persistence->IsDatabaseExisting();
        }
        if (plugins.business)
            plugins.business->OnSessionsLoaded(sessions);
        OnBatchSession(sessions);
        OnBatchNotifyMessage();
    }
    raise(type, QString(), eventText);
    qCDebug(lcHvPlatform) << "out OnFinishedLogin(unsigned int,QString):" << type;
}

HVUser* HVContextServiceImpl::GetMySelf()
{
    return m_store->getMySelf();
}

void HVContextServiceImpl::OnSetLoginInfo(const HVLoginInfo& info)
{
    m_store->setLoginInfo(info);
}

HVLoginInfo* HVContextServiceImpl::GetLoginInfo()
{
    return m_store->getLoginInfo();
}

HVUser* HVContextServiceImpl::OnAddUser(const HVUser& user)
{
    const QString id = user.getID();
    if (HVUser* existing = GetUser(id)) {
        OnUpdateUser(user);
        return existing;
    }
    HVUser* result = nullptr;
    const int split = subAccountSplit(id);
    if (split >= 0) {
        // A detached copy: copies of a record share their entries.
        HVUser main;
        main.copy(user);
        main.setID(id.left(split));
        if (HVUser* stored = m_store->addUser(main))
            result = stored->addSub(id.mid(split));
    } else {
        result = m_store->addUser(user);
    }
    raise(12, id, QStringLiteral("添加新用户,ID:%1").arg(id));
    return result;
}

void HVContextServiceImpl::OnUpdateUser(const HVUser& user)
{
    m_store->updateUser(user);
    raise(14, user.getID(), QStringLiteral("更新用户,ID:%1").arg(user.getID()));
}

void HVContextServiceImpl::OnBatchUser(QList<HVUser> users)
{
    m_store->batchUser(users);
    raise(11, QString(), QStringLiteral("从IM获取所有的用户列表"));
}

void HVContextServiceImpl::OnDelUser(HVUser* user)
{
    if (!user)
        return;
    user->setFriend(false);
    raise(13, user->getID(), QStringLiteral("移除好友,ID:%1").arg(user->getID()));
}

HVUser* HVContextServiceImpl::GetUser(const QString& id)
{
    HVUser* me = GetMySelf();
    if (me && id == me->getID())
        return me;
    const int split = subAccountSplit(id);
    if (split >= 0) {
        if (HVUser* main = m_store->getUser(id.left(split)))
            return main->addSub(id.mid(split));
    }
    return m_store->getUser(id);
}

QList<HVUser*> HVContextServiceImpl::getUsers() const
{
    return m_store->getUsers();
}

void HVContextServiceImpl::OnAddOrg(const HVOrganize& org)
{
    m_store->addOrg(org);
}

void HVContextServiceImpl::OnBatchOrg(QMap<QString, HVOrganize> orgs)
{
    m_store->batchOrg(orgs);
}

void HVContextServiceImpl::OnDeleteOrg(HVOrganize* org)
{
    m_store->deleteOrg(org);
}

HVOrganize* HVContextServiceImpl::GetOrg(const QString& id)
{
    return m_store->getOrg(id);
}

HVSession* HVContextServiceImpl::OnAddSession(const HVSession& session)
{
    const QString id = session.getID();
    if (id.isEmpty()) {
        qCWarning(lcHvPlatform) << "HVSession* OnAddSession(const HVSession&): no session id";
        return nullptr;
    }
    QMutexLocker locker(&m_sessionLock);
    if (HVSession* existing = m_store->getSession(id))
        return existing;
    HVSession* stored = m_store->addSession(session);
    const Plugins plugins = m_plugins();
    if (plugins.business && stored)
        plugins.business->OnSessionAdded(stored);
    if (plugins.persistence) {
        HVSession given(session);
        plugins.persistence->SaveSession(&given);
    }
    raise(18, id, QStringLiteral("新的聊天过来了"));
    return stored;
}

void HVContextServiceImpl::OnBatchSession(QMap<QString, HVSession> sessions)
{
    // The loaded messages go into the sessions' tables: message lock first.
    QMutexLocker messageLocker(&m_messageLock);
    QMutexLocker locker(&m_sessionLock);
    m_store->batchSession(sessions);
    const Plugins plugins = m_plugins();
    if (!plugins.persistence)
        return;
    for (auto it = sessions.cbegin(); it != sessions.cend(); ++it) {
        const QMap<QString, HVMessage> loaded = plugins.persistence->LoadMessages(it.key(), kSessionMessageLimit);
        {
            QMutexLocker whole(&m_wholeLock);
            if (loaded.size() < kSessionMessageLimit)
                m_wholeSessions.insert(it.key());
            else
                m_partSessions.insert(it.key());
            if (!loaded.isEmpty()) {
                m_heldLinesAtLogin.insert(it.key());
                // The catch-up asks what came after the newest line the
                // server dated: a line that failed to go, a notice made
                // here or a clock running ahead would skip what another
                // computer took before it.
                const qint64 now = QDateTime::currentMSecsSinceEpoch();
                qint64 newest = 0;
                for (const HVMessage& message : loaded) {
                    if (serverDated(message, now))
                        newest = std::max(newest, static_cast<qint64>(message.getTime()));
                }
                if (newest > 0)
                    m_newestAtLogin.insert(it.key(), newest);
            }
        }
        m_store->batchMessage(it.key(), loaded);
    }
}

void HVContextServiceImpl::OnUpdateSession(const HVSession& session, unsigned int kind)
{
    HVSession* stored = nullptr;
    {
        QMutexLocker locker(&m_sessionLock);
        stored = m_store->getSession(session.getID());
        if (!stored)
            stored = m_store->addSession(session);
    }
    if (!stored)
        return;
    unsigned int event = kind;
    switch (kind) {
    case 0:
        stored->setName(session.getName());
        event = 19;
        break;
    case 1: {
        // Taken first: callers often pass the stored session itself.
        const QList<QString> members = session.members();
        const QList<QString> admins = session.admins();
        const QString owner = session.getOwner();
        stored->clearUsers();
        for (const QString& member : members)
            stored->addUser(member);
        for (const QString& admin : admins)
            stored->addAdmin(admin);
        stored->setOwner(owner);
        event = 20;
        break;
    }
    case 2:
        event = 21;
        break;
    default:
        break;
    }
    if (kind != 1000)
        raise(event, stored->getID(), QStringLiteral("更新群组信息"));
    const Plugins plugins = m_plugins();
    if (kind != 3 && plugins.persistence)
        plugins.persistence->SaveSession(stored);
}

void HVContextServiceImpl::OnDeleteSession(HVSession* session)
{
    if (!session)
        return;
    const QString id = session->getID();
    const bool room = session->getType() == HV_SESSION_ROOM;
    {
        // What its roads brought goes with it.
        QMutexLocker messages(&m_messageLock);
        m_catchUp.remove(id);
        m_roomAddressCopies.remove(id);
    }
    {
        std::lock_guard<std::mutex> road(m_roadLock);
        m_roadSettled.remove(id);
    }
    {
        QMutexLocker locker(&m_sessionLock);
        m_store->deleteSession(session);
        const Plugins plugins = m_plugins();
        if (plugins.persistence)
            plugins.persistence->DeleteSession(session);
        raise(25, id, QStringLiteral("移除会话"));
    }
    // Outside the session lock: the room manager's reply path takes the room
    // lock and then this lock, so leaving the room under it could deadlock.
    // Before the IM start-up there is no room to leave.
    if (room) {
        if (IImAccountService* im = m_plugins().imService)
            im->QuitRoom(id);
    }
}

HVSession* HVContextServiceImpl::GetSession(const QString& id)
{
    return m_store->getSession(id);
}

HVUnion* HVContextServiceImpl::OnAddUnion(const HVUnion& unionRecord)
{
    return m_store->addUnion(unionRecord);
}

void HVContextServiceImpl::OnBatchUnion(QMap<QString, HVUnion> unions)
{
    m_store->batchUnion(unions);
}

void HVContextServiceImpl::OnUpdateUnion(const HVUnion& unionRecord)
{
    raise(22, unionRecord.getID(), QStringLiteral("更新联盟信息"));
}

void HVContextServiceImpl::OnDeleteUnion(HVUnion* unionRecord)
{
    m_store->deleteUnion(unionRecord);
}

HVUnion* HVContextServiceImpl::GetUnion(const QString& id)
{
    return m_store->getUnion(id);
}

void HVContextServiceImpl::OnAddMessage(const HVMessage& message, bool notify)
{
    QMutexLocker locker(&m_messageLock);
    const QString sessionId = message.getSessionId();
    if (sessionId.isEmpty()) {
        qCWarning(lcNoSessionId).noquote()
            << QString::fromUtf8(QJsonDocument::fromVariant(message.toMap()).toJson(QJsonDocument::Compact));
        return;
    }
    const Plugins plugins = m_plugins();
    // Shares the caller's entries: later changes through the caller's object
    // (status, time, read state) are seen through the held one. The table's
    // own lock keeps that safe across threads.
    HVMessage copy(message);
    if (plugins.business && !plugins.business->FilterMessage(&copy))
        return;

    HVSession* session = GetSession(sessionId);
    if (!session) {
        HVSession fresh;
        fresh.setID(sessionId);
        fresh.addMessage(copy);
        fresh.setType(copy.getSubType() == 1 ? HV_SESSION_SINGLE : HV_SESSION_ROOM);
        session = OnAddSession(fresh);
        if (!session)
            return;
        session->clearMessages();
    }
    const Road road = copy.isKept() ? Road::Kept : copy.isDelay() ? Road::History : Road::Live;
    if (road != Road::History) {
        qint64& streamed = m_catchUp[sessionId].streamed;
        streamed = std::max(streamed, static_cast<qint64>(copy.getTime()));
        m_streamed = std::max(m_streamed, streamed);
    }
    QStringList countedElsewhere;
    if (session->getMessage(copy.getID())) {
        // Another road brought it first: it may count now, once.
        const unsigned int before = session->getInc();
        const bool gap = settleLine(session, copy.getID(), static_cast<qint64>(copy.getTime()), road, false, false);
        QStringList reask;
        if (road == Road::Kept)
            noteKeptLine(static_cast<qint64>(copy.getTime()), &countedElsewhere, &reask);
        countedElsewhere.removeAll(sessionId);
        const bool changed = session->getInc() != before;
        locker.unlock();
        saveCounted(countedElsewhere);
        askKeptGaps(gap ? sessionId : QString(), reask);
        if (changed) {
            raise(21, sessionId, QStringLiteral("更新群组信息"));
            if (plugins.persistence)
                plugins.persistence->SaveSession(session);
        }
        return;
    }

    // The server's store dates what it kept to the whole second. A line it
    // kept in the second of the newest line taken live came after that one:
    // it was kept once the user had gone.
    const qint64 time = static_cast<qint64>(copy.getTime());
    qint64& newestLive = m_catchUp[sessionId].newestLive;
    if (road == Road::Kept && time % 1000 == 0 && newestLive > time && newestLive < time + 1000)
        copy.setTime(static_cast<unsigned long long>(newestLive));
    else if (road == Road::Live)
        newestLive = std::max(newestLive, time);
    m_store->addMessge(copy);
    HVMessage* stored = session->getMessage(copy.getID());
    if (plugins.business && stored)
        plugins.business->OnMessageAdded(stored);

    HVUser* me = GetMySelf();
    const bool gap = stored
        && settleLine(session, stored->getID(), static_cast<qint64>(stored->getTime()), road, true,
            countsAsUnread(*stored, me));
    QStringList reask;
    if (road == Road::Kept)
        noteKeptLine(static_cast<qint64>(copy.getTime()), &countedElsewhere, &reask);
    countedElsewhere.removeAll(sessionId);
    // Listeners on the calling thread run inside raise and read messages
    // back through this lock.
    locker.unlock();
    saveCounted(countedElsewhere);
    askKeptGaps(gap ? sessionId : QString(), reask);

    if (notify) {
        if (!heldForBurst(sessionId, copy.getID()))
            raise(16, sessionId, copy.getID());
        qCDebug(lcHvPlatform).noquote()
            << QStringLiteral("add-%1-%2,%3(%4:%5)").arg(sessionId, sessionId, copy.getBody(), QStringLiteral("OnAddMessage")).arg(__LINE__);
    }
    if (plugins.persistence) {
        plugins.persistence->SaveMessage(&copy);
        bool held = false;
        {
            std::lock_guard<std::mutex> bursts(m_burstLock);
            if (LineBurst::State* burst = m_bursts.current()) {
                held = true;
                if (!burst->seen.contains(sessionId)) {
                    burst->seen.insert(sessionId);
                    burst->sessions << sessionId;
                }
            }
        }
        if (!held)
            plugins.persistence->SaveSession(session);
    }
}

bool HVContextServiceImpl::heldForBurst(const QString& sessionId, const QString& messageId)
{
    std::lock_guard<std::mutex> bursts(m_burstLock);
    LineBurst::State* burst = m_bursts.current();
    if (!burst)
        return false;
    burst->added.append({ sessionId, messageId });
    return true;
}

void HVContextServiceImpl::saveSessionRow(IDataPersitenceService* persistence, const QString& id)
{
    // Under the session lock, which a deletion holds until the store has
    // dropped the row: a session deleted meanwhile is not written back.
    QMutexLocker locker(&m_sessionLock);
    if (HVSession* session = m_store->getSession(id))
        persistence->SaveSession(session);
}

void HVContextServiceImpl::BeginLineBurst()
{
    std::lock_guard<std::mutex> bursts(m_burstLock);
    m_bursts.open();
}

void HVContextServiceImpl::askKeptGap(const QString& sessionId)
{
    {
        // The server kept a room's lines in order: the rest of the burst
        // may show the line the catch-up reached kept too, which closes
        // the gap.
        std::lock_guard<std::mutex> bursts(m_burstLock);
        if (LineBurst::State* burst = m_bursts.current()) {
            if (!burst->gaps.contains(sessionId))
                burst->gaps << sessionId;
            return;
        }
    }
    CatchUpRoom(sessionId);
}

void HVContextServiceImpl::askKeptGaps(const QString& sessionId, QStringList others)
{
    if (!sessionId.isEmpty() && !others.contains(sessionId))
        others << sessionId;
    for (const QString& id : qAsConst(others))
        askKeptGap(id);
}

void HVContextServiceImpl::EndLineBurst()
{
    std::optional<LineBurst::State> ended;
    {
        std::lock_guard<std::mutex> bursts(m_burstLock);
        ended = m_bursts.close();
    }
    if (!ended)
        return;
    for (const auto& added : qAsConst(ended->added))
        raise(16, added.first, added.second);
    for (const QString& id : qAsConst(ended->gaps))
        CatchUpRoom(id);
    IDataPersitenceService* persistence = m_plugins().persistence;
    if (!persistence)
        return;
    for (const QString& id : qAsConst(ended->sessions))
        saveSessionRow(persistence, id);
}

// History is one more road to a line. What it brings counts only when it
// came while the user was away from every computer and the server's store
// refused it: past the newest kept line once the kept lines filled the
// store. Whatever it stores uncounted counts later if the same line comes
// live or kept, so the order of the roads does not matter.
void HVContextServiceImpl::OnBatchAddMessage(const QList<HVMessage>& messages)
{
    mergeHistory(messages);
}

void HVContextServiceImpl::OnBatchAddGapMessage(const QList<HVMessage>& messages, bool unread)
{
    mergeHistory(messages, unread ? Road::Owed : Road::Gap);
}

bool HVContextServiceImpl::mergeHistory(const QList<HVMessage>& messages, Road road, Merged* merged)
{
    QMutexLocker locker(&m_messageLock);
    const Plugins plugins = m_plugins();
    HVUser* me = GetMySelf();
    QList<HVSession*> counted;
    for (const HVMessage& message : messages) {
        HVSession* session = GetSession(message.getSessionId());
        // Held under the room's address already: the same line.
        const auto copies = m_roomAddressCopies.constFind(message.getSessionId());
        if (session && copies != m_roomAddressCopies.cend()
            && session->getMessage(copies->value(message.getID())))
            continue;
        const unsigned int before = session ? session->getInc() : 0;
        const HVMessage* held = session ? session->getMessage(message.getID()) : nullptr;
        const Road lineRoad = road == Road::Gap && session && owes(session->getID(), static_cast<qint64>(message.getTime()))
            ? Road::Owed
            : road;
        if (!session || held) {
            // The held line takes the history's time: the server's to the
            // millisecond, where a kept line was dated to its whole second.
            const bool redates = held && held->getTime() != message.getTime();
            m_store->addMessge(message);
            if (session)
                settleLine(session, message.getID(), static_cast<qint64>(message.getTime()), lineRoad, false, false);
            if (redates && merged)
                merged->toStore.append(message.getID());
        } else {
            m_store->addMessge(message);
            // Judged as the delivered line would be (notices for one side,
            // read receipts), on a copy: history is stored as it came.
            HVMessage judged;
            judged.copy(message);
            judged.setID(message.getID());
            const bool countable
                = (!plugins.business || plugins.business->FilterMessage(&judged)) && countsAsUnread(judged, me);
            settleLine(session, message.getID(), static_cast<qint64>(message.getTime()), lineRoad, true, countable);
            if (merged) {
                merged->toStore.append(message.getID());
                merged->brought = true;
            }
        }
        if (session && session->getInc() != before && !counted.contains(session))
            counted << session;
    }
    locker.unlock();
    // What is counted is kept with the session; a caller that stores the
    // lines stores the row with them, so neither lands without the other.
    if (plugins.persistence && !merged) {
        for (HVSession* session : qAsConst(counted))
            plugins.persistence->SaveSession(session);
    }
    return !counted.isEmpty();
}

bool HVContextServiceImpl::owes(const QString& sessionId, qint64 time) const
{
    const auto state = m_catchUp.constFind(sessionId);
    return state != m_catchUp.cend() && std::any_of(state->owed.cbegin(), state->owed.cend(), [time](const Owed& owed) {
        return time >= owed.countsFrom && time <= owed.countsTo;
    });
}

bool HVContextServiceImpl::historyCounts(qint64 time) const
{
    // Kept lines short of the server's limit are all that came while she
    // was away from every computer: a line newer than one of them that was
    // not kept itself went to another of her computers. Once they fill the
    // store, what came after the newest was refused, not taken elsewhere,
    // its own millisecond's other lines too.
    return m_keptLines >= m_keptLimit && m_newestKept > 0 && time >= m_newestKept;
}

bool HVContextServiceImpl::settleLine(
    HVSession* session, const QString& id, qint64 time, Road road, bool fresh, bool countable)
{
    CatchUp& state = m_catchUp[session->getID()];
    if (road == Road::Kept && !state.reachId.isEmpty() && id == state.reachId)
        state.reachKept = true;
    // A gap's lines she reads as she scrolls: never unread.
    const auto countsBy = [this](Road by, qint64 at) {
        return by == Road::Live || by == Road::Kept || by == Road::Owed
            || (by == Road::History && historyCounts(at));
    };
    if (fresh) {
        if (countable && countsBy(road, time))
            session->setInc(session->getInc() + 1);
        else if (countable && road != Road::Gap)
            state.uncounted.insert(id, time);
    } else {
        const auto waiting = state.uncounted.find(id);
        if (waiting != state.uncounted.end() && countsBy(road, time)) {
            state.uncounted.erase(waiting);
            session->setInc(session->getInc() + 1);
        }
    }
    if (road == Road::Kept)
        state.newestKept = std::max(state.newestKept, time);
    if (road != Road::Kept || (state.oldestKept > 0 && time >= state.oldestKept))
        return false;
    state.oldestKept = time;
    // The server keeps lines until its store is full and refuses the rest:
    // when the line the catch-up reached was kept too, so was every line
    // between.
    return state.reach > 0 && time < state.reach && !state.reachKept;
}

void HVContextServiceImpl::noteKeptLine(qint64 time, QStringList* changed, QStringList* reask)
{
    ++m_keptLines;
    m_newestKept = std::max(m_newestKept, time);
    if (m_keptLines < m_keptLimit)
        return;
    if (m_keptLines == m_keptLimit) {
        // Just full: what the store refused lies past a room's newest kept
        // line, which pages asked from its oldest one while it was short
        // did not reach. Asked as a stretch left unfetched.
        for (auto room = m_catchUp.begin(); room != m_catchUp.end(); ++room) {
            if (room->keptGapTo > room->newestKept && room->newestKept > 0 && room->holeAfter == 0) {
                room->holeAfter = room->newestKept;
                room->holeBefore = room->keptGapTo;
                *reask << room.key();
            }
            room->keptGapTo = 0;
        }
    }
    // The store is full: what history brought past its newest line came
    // while she was away, whichever road came first.
    for (auto room = m_catchUp.begin(); room != m_catchUp.end(); ++room) {
        HVSession* session = nullptr;
        for (auto it = room->uncounted.begin(); it != room->uncounted.end();) {
            if (!historyCounts(it.value())) {
                ++it;
                continue;
            }
            if (!session)
                session = m_store->getSession(room.key());
            if (!session)
                break;
            session->setInc(session->getInc() + 1);
            it = room->uncounted.erase(it);
        }
        if (session && !changed->contains(room.key()))
            *changed << room.key();
    }
}

void HVContextServiceImpl::saveCounted(const QStringList& sessionIds)
{
    IDataPersitenceService* persistence = m_plugins().persistence;
    for (const QString& id : sessionIds) {
        raise(21, id, QStringLiteral("更新群组信息"));
        if (persistence)
            saveSessionRow(persistence, id);
    }
}

void HVContextServiceImpl::NoteRoomAddressCopy(const QString& sessionId, const QString& posterId, const QString& heldId)
{
    QMutexLocker locker(&m_messageLock);
    m_roomAddressCopies[sessionId].insert(posterId, heldId);
}

void HVContextServiceImpl::SetKeptLineLimit(int lines)
{
    QMutexLocker locker(&m_messageLock);
    m_keptLimit = std::max(1, lines);
    m_keptLines = 0;
    m_newestKept = 0;
}

bool HVContextServiceImpl::KnowsMessage(const QString& sessionId, const QString& id)
{
    if (GetHVMessage(sessionId, id))
        return true;
    {
        QMutexLocker whole(&m_wholeLock);
        if (m_storeWasNew || m_wholeSessions.contains(sessionId))
            return false;
    }
    IDataPersitenceService* persistence = m_plugins().persistence;
    if (!persistence)
        return false;
    if (holdsAllStored(persistence, sessionId))
        return false;
    return persistence->HasMessage(sessionId, id);
}

bool HVContextServiceImpl::holdsAllStored(IDataPersitenceService* persistence, const QString& sessionId)
{
    {
        QMutexLocker whole(&m_wholeLock);
        if (m_partSessions.contains(sessionId))
            return false;
    }
    // What memory holds is taken first: a line stored after it is held too,
    // and is met in memory, not on disk.
    QSet<QString> held;
    {
        QMutexLocker locker(&m_messageLock);
        // Nothing to hold it in yet.
        if (!m_store->getSession(sessionId))
            return false;
        for (const HVMessage* message : m_store->getMessageList(sessionId)) {
            if (message)
                held.insert(message->getID());
        }
    }
    const bool all = persistence->StoresOnlyMessages(sessionId, held);
    QMutexLocker whole(&m_wholeLock);
    if (all)
        m_wholeSessions.insert(sessionId);
    else
        m_partSessions.insert(sessionId);
    return all;
}

bool HVContextServiceImpl::HeldLinesAtLogin(const QString& sessionId)
{
    QMutexLocker whole(&m_wholeLock);
    return m_heldLinesAtLogin.contains(sessionId);
}

qint64 HVContextServiceImpl::OldestKeptLine(const QString& sessionId)
{
    QMutexLocker locker(&m_messageLock);
    const auto it = m_catchUp.constFind(sessionId);
    return it == m_catchUp.cend() ? 0 : it->oldestKept;
}

// Readers go by the tables' own locks, not the message lock: that one is held
// while the XMPP thread and the catch-up merge and count, and the window reads
// a line for every event. A line is in its table before its event is raised,
// and stays valid after the lock is released.
HVMessage* HVContextServiceImpl::GetHVMessage(const QString& sessionId, const QString& id)
{
    return m_store->getMessage(sessionId, id);
}

QList<HVMessage*> HVContextServiceImpl::GetHVMessageList(const QString& sessionId)
{
    return m_store->getMessageList(sessionId);
}

void HVContextServiceImpl::OnUpdateMessage(const HVMessage& message)
{
    if (message.getID().isEmpty()) {
        qCCritical(lcHvPlatform).noquote() << QStringLiteral("void OnUpdateMessage(const HVMessage&) invalid message(no id): %1-%2")
                                                  .arg(message.getSessionId(), message.getBody());
        return;
    }
    {
        QMutexLocker locker(&m_messageLock);
        HVSession* session = GetSession(message.getSessionId());
        if (session) {
            if (HVMessage* stored = session->getMessage(message.getID())) {
                stored->setSendStatus(static_cast<HVMessage::SendStatus>(message.getSendStatus()));
                stored->setTime(message.getTime());
                stored->setRoommates(message.roommates());
                // The corrected time decides whether it is now the newest; a
                // hidden message never becomes the last one.
                HVMessage* latest = session->getLatestMessage();
                if (stored->getIsShow()
                    && (!latest || latest == stored || stored->getTime() >= latest->getTime()))
                    session->setLastMessage(stored);
                raise(17, session->getID(), stored->getID());
                if (IDataPersitenceService* persistence = m_plugins().persistence)
                    persistence->SaveMessage(stored);
                return;
            }
            qCWarning(lcHvPlatform).noquote()
                << QStringLiteral("void OnUpdateMessage(const HVMessage&): no message with id %1").arg(message.getID());
        }
    }
    OnAddMessage(message, true);
}

void HVContextServiceImpl::OnAddNotifyMessage(const HVMessage& notice)
{
    HVMessage copy(notice);
    copy.setSessionId(QString::fromLatin1(kNoticeSession));
    const Plugins plugins = m_plugins();
    if (plugins.business && !plugins.business->FilterNotifyMessage(&copy))
        return;
    if (m_store->getNotifyMessage(copy.getID()))
        return;
    m_store->addNotifyMessage(copy);
    HVEventMessage event;
    event.setID(copy.getID());
    event.setOptionEnum(0);
    event.setInfoString(copy.getBody());
    Notify(23, event);
    if (plugins.persistence)
        plugins.persistence->SaveMessage(&copy);
}

void HVContextServiceImpl::OnUpdateNotifyMessage(const HVMessage& notice)
{
    HVMessage* stored = m_store->getNotifyMessage(notice.getID());
    if (!stored)
        return;
    stored->copy(notice);
    stored->setID(notice.getID());
    HVEventMessage event;
    event.setID(notice.getID());
    event.setOptionEnum(0);
    event.setInfoString(notice.getBody());
    Notify(24, event);
    if (IDataPersitenceService* persistence = m_plugins().persistence)
        persistence->SaveMessage(stored);
}

void HVContextServiceImpl::OnBatchNotifyMessage()
{
    IDataPersitenceService* persistence = m_plugins().persistence;
    if (!persistence)
        return;
    m_store->batchNotifyMessage(persistence->LoadMessages(QString::fromLatin1(kNoticeSession), 0));
}

HVMessage* HVContextServiceImpl::GetNotifyMessage(const QString& id)
{
    return m_store->getNotifyMessage(id);
}

QHash<QString, HVMessage*> HVContextServiceImpl::GetAllNotifyMessage()
{
    return m_store->getAllNotifyMessage();
}

void HVContextServiceImpl::OnDelNotifyMessage(const QString& id)
{
    m_store->delNotifyMessage(id);
}

void HVContextServiceImpl::OnPubSub(QHash<QString, QVariant> item)
{
    IHVCodec* codec = m_plugins().codec;
    if (!codec)
        return;
    HVMessage notice;
    codec->DecodePubSub(notice, item);
    if (!notice.getID().isEmpty())
        OnAddNotifyMessage(notice);
}

void HVContextServiceImpl::OnRosterPresence(bool online, const QString& userId, const QString& resource)
{
    HVUser* user = GetUser(userId);
    if (!user)
        return;
    const bool before = user->getStatus();
    if (resource == QLatin1String("tkpc"))
        user->setPCStatus(online);
    else if (resource == QLatin1String("mobile"))
        user->setPhoneStatus(online);
    const bool now = user->getPCStatus() || user->getPhoneStatus();
    if (now == before)
        return;
    user->setStatus(now);
    raise(15, userId, QStringLiteral("上线还是下线了呢[%2]-[%1]").arg(now ? 1 : 0).arg(userId));
}

QList<void*> HVContextServiceImpl::GetSpecificList(QString name)
{
    return m_store->getSpecificList(name);
}

bool HVContextServiceImpl::FilterSpecificList(const QString& name, QHash<QString, QVariant> conditions)
{
    return m_store->filterSpecificList(name, conditions);
}

QList<void*> HVContextServiceImpl::GetSpecificFilterList(QString name)
{
    return m_store->getSpecificFilterList(name);
}
