// A room's catch-up: the one road by which a room's history reaches this
// home at login, whatever brought the room's lines first.
//
// The rule it keeps: at every quiet moment, every line the server's history
// holds for a room is in the store or inside a gap mark, none is held twice,
// and the badge counts once each line she has seen on no computer. Where the
// client cannot prove a stretch complete (a login, a stream that ends before
// its kept lines did, a quit during a catch-up, the offline store's limit:
// what it refused and the stretch its kept lines span, between which another
// computer of hers may have taken lines, a trim, a failed page) the stretch
// is marked first, with the history source, which keeps the mark across a
// restart; only a page that covers the stretch removes it. The mark says
// what its lines count as: owed (kept for her, in flight to this computer,
// refused by her full offline store) counts them unread whichever road
// brings them, scrolling too; left out does not (what another computer of
// hers took).
#include "HVContextServiceImpl.h"

#include "HVContext.h"
#include "HVEventMessage.h"
#include "HVMessage.h"
#include "HVSession.h"
#include "IDataPersitenceService.h"
#include "IHVCodec.h"
#include "IRoomHistorySource.h"
#include "PersistenceWriteBatch.h"
#include "RoomHistoryPager.h"
#include "ServerClock.h"

#include <QDateTime>
#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <limits>

// What a catch-up pass asks (a type of the service's own pass).
enum class RoadAsk
{
    // Its newest lines (a room new here), then those since the oldest kept
    // line.
    Newest,
    // What is newer than the newest line this home held at login.
    Since,
    // The lines from the oldest kept line up to what the history reached.
    KeptGap,
    // A stretch a failed page left, from its last line taken.
    Hole,
    // A stretch owed to her (CatchUp::owed), paged to its end.
    Owed,
};

namespace {

constexpr unsigned int kEventRoomCaughtUp = 27;
constexpr unsigned int kCaughtUpAnswered = 1;
constexpr unsigned int kCaughtUpBrought = 2;
// Lines it held count now: its badge changed.
constexpr unsigned int kCaughtUpCounted = 4;
// A room new here with no line kept for the user needs its newest line
// alone, for its row's text and time: opened, the room asks its own page.
constexpr int kNewestLine = 1;
// A page of a room's newest lines: for a room new here with lines kept for
// the user (those within it ask for nothing between), and for the row past
// a forward paging's bound.
constexpr int kNewestPage = 20;
// What came while the user was away may be more than one page: it is asked
// forward by time, page by page, up to a bound.
constexpr int kForwardPage = 100;
constexpr int kForwardPages = 10;

// How a forward paging ended.
struct Paged
{
    bool answered = false;
    // The pages came to the end (or to upTo) within the bound.
    bool done = false;
    // A page failed: what lies past `last` was not fetched.
    bool failed = false;
    // The time of the last line taken (milliseconds), or the start less one.
    qint64 last = 0;
};

// Adds the room's lines written from `from` on up to `upTo` (both
// milliseconds; 0: no end), oldest first, paging forward by time.
Paged pageForward(IRoomHistorySource* source, const QString& id, qint64 from, qint64 upTo,
    QList<RoomHistoryLine>* into)
{
    Paged paged;
    RoomHistoryPager pager(RoomHistoryPager::Direction::Forward, from - 1, kForwardPage);
    paged.last = from - 1;
    for (int page = 0; page < kForwardPages; ++page) {
        QList<RoomHistoryLine> lines;
        if (!source->LinesAfter(id, pager.edge(), pager.size(), &lines)) {
            paged.failed = true;
            return paged;
        }
        paged.answered = true;
        for (const RoomHistoryLine& line : pager.take(std::move(lines))) {
            // The lines of upTo's millisecond are asked too: those older
            // than the newest page may share it.
            if (upTo > 0 && line.time > upTo) {
                paged.done = true;
                return paged;
            }
            into->append(line);
            paged.last = line.time;
        }
        if (pager.atEnd()) {
            paged.done = true;
            return paged;
        }
        // The rest of a millisecond wider than the widest page stays left
        // out from its time on.
        if (pager.tooWide())
            return paged;
    }
    return paged;
}

} // namespace

QString HVContextServiceImpl::decodedId(const QString& sessionId, const RoomHistoryLine& line)
{
    HVMessage probe;
    probe.setSessionId(sessionId);
    probe.setSenderId(line.senderId);
    probe.setTime(static_cast<unsigned long long>(line.time));
    if (IHVCodec* codec = m_plugins().codec)
        codec->Decode(probe, line.body);
    return probe.getID();
}

struct HVContextServiceImpl::RoadPass
{
    QString id;
    RoadAsk ask = RoadAsk::Newest;
    // Since: the newest line held; KeptGap: the oldest kept line; Hole: the
    // last line taken before it.
    qint64 from = 0;
    // KeptGap: how far back the history reached; Hole, Owed: where it ends
    // (0: the newest); Since: where the kept lines of a full store begin.
    qint64 upTo = 0;
    // Owed: which of its lines count, and whether it is yet to be marked.
    qint64 countsFrom = 0;
    qint64 countsTo = 0;
    // Owed past a full store: the stretch marked with it (Owed::keptFrom).
    qint64 keptFrom = 0;
    bool mark = false;
};

void HVContextServiceImpl::markOwed(IRoomHistorySource* source, const QString& sessionId, const Owed& owed)
{
    const qint64 end = owed.to > 0 ? owed.to : QDateTime::currentMSecsSinceEpoch();
    const qint64 from = std::max(owed.from, owed.countsFrom);
    const qint64 to = std::min(end, owed.countsTo);
    // With the kept lines' stretch before it, in one mark.
    const qint64 leftFrom = owed.keptFrom > 0 && owed.keptFrom < owed.from ? owed.keptFrom : owed.from;
    if (from > leftFrom)
        source->LinesLeftOut(sessionId, leftFrom, from);
    if (to >= from)
        source->LinesOwed(sessionId, from, to);
    if (end > to && to >= from)
        source->LinesLeftOut(sessionId, to, end);
}

HVContextServiceImpl::Owed HVContextServiceImpl::owePastKept(const QString& sessionId, CatchUp* state)
{
    state->pastKeptOwed = true;
    // From the room's newest kept line; a room it kept none of, from the
    // store's newest.
    const qint64 from = state->newestKept > 0 ? state->newestKept : m_newestKept;
    qint64 keptFrom = state->oldestKept > 0 && state->oldestKept < from ? state->oldestKept : 0;
    // Before its first page, from the newest line held at login, where that
    // page begins: a program that ends before it leaves the lines another
    // computer took before the kept ones marked too.
    if (keptFrom > 0 && !state->asked) {
        QMutexLocker whole(&m_wholeLock);
        const qint64 newestHeld = m_newestAtLogin.value(sessionId);
        if (newestHeld > 0 && newestHeld < keptFrom)
            keptFrom = newestHeld;
    }
    const Owed owed { from, 0, m_newestKept, std::numeric_limits<qint64>::max(), keptFrom };
    state->owed.append(owed);
    return owed;
}

IRoomHistorySource* HVContextServiceImpl::roadRooms(QSet<QString>* rooms, bool holdCatchUps)
{
    std::lock_guard<std::mutex> road(m_roadLock);
    if (holdCatchUps)
        m_keptComing = true;
    *rooms = m_roadKnown;
    return m_historySource;
}

void HVContextServiceImpl::markPastKept()
{
    QSet<QString> rooms;
    IRoomHistorySource* source = roadRooms(&rooms, false);
    if (!source)
        return;
    QList<QPair<QString, Owed>> owed;
    {
        QMutexLocker locker(&m_messageLock);
        if (!keptFilledStore())
            return;
        for (auto state = m_catchUp.cbegin(); state != m_catchUp.cend(); ++state) {
            if (state->newestKept > 0)
                rooms.insert(state.key());
        }
        for (const QString& id : qAsConst(rooms)) {
            CatchUp& state = m_catchUp[id];
            if (!state.pastKeptOwed && m_store->getSession(id))
                owed.append({ id, owePastKept(id, &state) });
        }
    }
    for (const auto& stretch : qAsConst(owed))
        markOwed(source, stretch.first, stretch.second);
}

void HVContextServiceImpl::markKeptRooms()
{
    QSet<QString> rooms;
    IRoomHistorySource* source = roadRooms(&rooms, false);
    if (!source)
        return;
    QList<QPair<QString, QPair<qint64, qint64>>> unproven;
    {
        QMutexLocker locker(&m_messageLock);
        unproven = firstPassStretches(rooms, QDateTime::currentMSecsSinceEpoch(), true);
    }
    for (const auto& stretch : qAsConst(unproven))
        source->LinesLeftOut(stretch.first, stretch.second.first, stretch.second.second);
}

QList<QPair<QString, QPair<qint64, qint64>>> HVContextServiceImpl::firstPassStretches(
    const QSet<QString>& rooms, qint64 now, bool keptRoomsOnly)
{
    QList<QPair<QString, QPair<qint64, qint64>>> unproven;
    for (const QString& id : rooms) {
        if (keptRoomsOnly) {
            const auto state = m_catchUp.constFind(id);
            if (state == m_catchUp.cend() || state->oldestKept <= 0)
                continue;
        }
        QPair<qint64, qint64> stretch;
        if (firstPassStretch(id, now, &stretch))
            unproven.append({ id, stretch });
    }
    return unproven;
}

void HVContextServiceImpl::loadOwed(IRoomHistorySource* source, const QString& sessionId)
{
    {
        QMutexLocker locker(&m_messageLock);
        if (m_catchUp.value(sessionId).owedLoaded)
            return;
    }
    const QList<QPair<qint64, qint64>> stretches = source->OwedStretches(sessionId);
    QMutexLocker locker(&m_messageLock);
    CatchUp& state = m_catchUp[sessionId];
    if (state.owedLoaded)
        return;
    state.owedLoaded = true;
    for (const auto& stretch : stretches) {
        // One this run owes, counted from the same line, is the same
        // stretch (marked from where its lines count).
        if (std::any_of(state.owed.cbegin(), state.owed.cend(),
                [&stretch](const Owed& owed) { return owed.countsFrom == stretch.first; }))
            continue;
        state.owed.append({ stretch.first, stretch.second, stretch.first, stretch.second });
    }
}

void HVContextServiceImpl::SetRoomHistorySource(IRoomHistorySource* source)
{
    {
        std::lock_guard<std::mutex> road(m_roadLock);
        m_historySource = source;
    }
    // Not bounded: a catch-up still asking holds the source, and the
    // services behind it, which its owner may free once this returns. The
    // program takes its source back only as it ends, under its exit deadline.
    if (!source)
        m_roadPool->waitForDone();
}

bool HVContextServiceImpl::PagesRoomHistory()
{
    std::lock_guard<std::mutex> road(m_roadLock);
    return m_historySource != nullptr;
}

void HVContextServiceImpl::CatchUpRoom(const QString& sessionId)
{
    queueRoads(QStringList { sessionId }, true);
}

void HVContextServiceImpl::CatchUpRooms(const QStringList& sessionIds)
{
    queueRoads(sessionIds, false);
}

void HVContextServiceImpl::queueRoads(const QStringList& sessionIds, bool settledToo)
{
    int started = 0;
    {
        std::lock_guard<std::mutex> road(m_roadLock);
        if (!m_historySource)
            return;
        for (const QString& id : sessionIds) {
            if (id.isEmpty())
                continue;
            m_roadKnown.insert(id);
            // One catch-up of a room at a time; what is asked meanwhile is
            // looked at when it ends.
            if (m_roadRooms.contains(id)) {
                m_roadAgain.insert(id);
                continue;
            }
            // A room whose catch-up ended with nothing left to ask takes no
            // thread when a list asks for every room it shows: threads
            // running hundreds of empty catch-ups hold up the GUI thread.
            if (settledToo)
                m_roadSettled.remove(id);
            else if (m_roadSettled.contains(id))
                continue;
            m_roadRooms.insert(id);
            m_roadQueue.push_back(id);
        }
        started = claimRunners();
    }
    startRunners(started);
}

void HVContextServiceImpl::WaitForCatchUps()
{
    // A runner takes the queue until it is empty, or leaves it to the end of
    // the kept lines: once the threads are done, nothing else is due.
    m_roadPool->waitForDone();
}

bool HVContextServiceImpl::CatchingUp(const QString& sessionId)
{
    std::lock_guard<std::mutex> road(m_roadLock);
    return m_roadRooms.contains(sessionId);
}

void HVContextServiceImpl::AfterCatchUp(const QString& sessionId, std::function<void()> then)
{
    {
        std::lock_guard<std::mutex> road(m_roadLock);
        if (m_roadRooms.contains(sessionId)) {
            m_roadAfter[sessionId].append(std::move(then));
            return;
        }
    }
    then();
}

int HVContextServiceImpl::claimRunners()
{
    // While the kept lines come, the rooms wait in the queue.
    if (m_keptComing)
        return 0;
    // The threads that run rooms take the rest in turn: a burst of
    // hundreds of rooms wakes no more threads than run side by side.
    const int started = std::max(
        0, std::min(m_roadPool->maxThreadCount() - m_roadRunners, static_cast<int>(m_roadQueue.size())));
    m_roadRunners += started;
    return started;
}

void HVContextServiceImpl::startRunners(int count)
{
    for (int i = 0; i < count; ++i)
        m_roadPool->start([this] { runRoads(); });
}

void HVContextServiceImpl::runRoads()
{
    for (;;) {
        QString sessionId;
        {
            std::lock_guard<std::mutex> road(m_roadLock);
            if (m_roadQueue.empty() || m_keptComing) {
                --m_roadRunners;
                return;
            }
            sessionId = std::move(m_roadQueue.front());
            m_roadQueue.pop_front();
        }
        runRoad(sessionId);
    }
}

void HVContextServiceImpl::KeptLinesComing(bool coming)
{
    if (coming) {
        noteStreamStart();
    } else {
        markPastKept();
        markKeptRooms();
    }
    int started = 0;
    {
        std::lock_guard<std::mutex> road(m_roadLock);
        m_keptComing = coming;
        started = claimRunners();
    }
    startRunners(started);
}

void HVContextServiceImpl::runRoad(const QString& sessionId)
{
    for (;;) {
        IRoomHistorySource* source = nullptr;
        {
            std::lock_guard<std::mutex> road(m_roadLock);
            // Its next pass waits at the head of the queue.
            if (m_keptComing && m_historySource) {
                m_roadQueue.push_front(sessionId);
                return;
            }
            source = m_historySource;
            m_roadAgain.remove(sessionId);
        }
        RoadPass pass;
        // Nothing due for a room held here: only a new gap or the room's
        // going asks again.
        bool settled = false;
        if (source)
            loadOwed(source, sessionId);
        if (source) {
            if (!nextPass(sessionId, &pass))
                settled = !pass.id.isEmpty();
            // A pass the service failed is not asked again until the room is.
            else if (runPass(source, pass))
                continue;
        }
        QList<std::function<void()>> after;
        {
            std::lock_guard<std::mutex> road(m_roadLock);
            if (source && m_roadAgain.contains(sessionId))
                continue;
            m_roadRooms.remove(sessionId);
            if (settled)
                m_roadSettled.insert(sessionId);
            after = m_roadAfter.take(sessionId);
        }
        for (const auto& then : qAsConst(after))
            then();
        return;
    }
}

bool HVContextServiceImpl::keptFilledStore() const
{
    return m_keptLines >= m_keptLimit && m_newestKept > 0;
}

qint64 HVContextServiceImpl::keptLinesEnd(const CatchUp& state) const
{
    // A full store's kept lines are not paged through, only past its
    // newest line: the stretch they span is marked instead. Short of its
    // limit, lines between kept ones went to another computer: asked too.
    return m_keptLines >= m_keptLimit && state.newestKept > 0 ? state.newestKept : state.oldestKept;
}

bool HVContextServiceImpl::nextPass(const QString& sessionId, RoadPass* pass)
{
    qint64 newestHeld = 0;
    {
        QMutexLocker whole(&m_wholeLock);
        newestHeld = m_newestAtLogin.value(sessionId);
    }
    QMutexLocker locker(&m_messageLock);
    HVSession* session = m_store->getSession(sessionId);
    if (!session)
        return false;
    CatchUp& state = m_catchUp[sessionId];
    pass->id = sessionId;
    if (!state.asked) {
        state.asked = true;
        state.firstPassTaken = true;
        firstPass(state, session, newestHeld, pass);
        return true;
    }
    // What a full store refused lies past the room's newest kept line: all
    // of it fetched and counted from the store's newest line on, however
    // long, marked first (as the kept lines end, unless the store filled
    // after that), with the stretch of the room's kept lines.
    if (keptFilledStore() && !state.pastKeptOwed) {
        const Owed owed = owePastKept(sessionId, &state);
        pass->ask = RoadAsk::Owed;
        pass->from = owed.from;
        pass->countsFrom = owed.countsFrom;
        pass->countsTo = owed.countsTo;
        pass->keptFrom = owed.keptFrom;
        pass->mark = true;
        return true;
    }
    if (!state.owed.isEmpty()) {
        const Owed& owed = state.owed.constFirst();
        pass->ask = RoadAsk::Owed;
        pass->from = owed.from;
        pass->upTo = owed.to;
        pass->countsFrom = owed.countsFrom;
        pass->countsTo = owed.countsTo;
        return true;
    }
    // A stretch a failed page left is asked again with the room: its
    // connection may be back.
    if (state.holeAfter > 0) {
        pass->ask = RoadAsk::Hole;
        pass->from = state.holeAfter;
        pass->upTo = state.holeBefore;
        state.holeAfter = 0;
        return true;
    }
    // Lines kept for the user older than what the history brought: the
    // lines between came while she was away too. Asked once from each
    // oldest kept line, so a failed answer is not asked again and again.
    // None when the line the history reached was kept too: the server
    // kept every line up to its limit, so the lines between were kept.
    if (state.oldestKept > 0 && state.reach > 0 && state.oldestKept < state.reach && !state.reachKept
        && state.gapAskedFrom != state.oldestKept && !keptFilledStore()) {
        state.gapAskedFrom = state.oldestKept;
        pass->ask = RoadAsk::KeptGap;
        pass->from = keptLinesEnd(state);
        pass->upTo = state.reach;
        if (pass->from == state.oldestKept)
            state.keptGapTo = std::max(state.keptGapTo, state.reach);
        return true;
    }
    return false;
}

void HVContextServiceImpl::firstPass(const CatchUp& state, HVSession* session, qint64 newestHeld, RoadPass* pass) const
{
    // A room an earlier run left owing a stretch and holding nothing since
    // is paged from there, as one held up to there.
    if (newestHeld <= 0 && !state.owed.isEmpty() && !session->hasMessages())
        newestHeld = std::min_element(state.owed.cbegin(), state.owed.cend(), [](const Owed& a, const Owed& b) {
            return a.from < b.from;
        })->from;
    // What came after the newest line this home held at login, whatever
    // came meanwhile.
    if (newestHeld > 0) {
        pass->ask = RoadAsk::Since;
        pass->from = newestHeld;
        // A full store's kept lines are not paged through: up to the
        // oldest, then past the newest (owed below), the stretch they
        // span marked, as another computer may have taken lines there.
        if (keptFilledStore() && state.oldestKept > newestHeld)
            pass->upTo = state.oldestKept;
    } else {
        pass->ask = RoadAsk::Newest;
        // Short of a full store (whose refused lines are owed already), what
        // lies past the oldest kept line is to be proven.
        if (state.oldestKept > 0 && !keptFilledStore())
            pass->from = state.oldestKept;
    }
}

bool HVContextServiceImpl::firstPassStretch(const QString& sessionId, qint64 now, QPair<qint64, qint64>* stretch)
{
    HVSession* session = m_store->getSession(sessionId);
    const auto state = m_catchUp.constFind(sessionId);
    if (!session || (state != m_catchUp.cend() && state->firstPassTaken))
        return false;
    qint64 newestHeld = 0;
    {
        QMutexLocker whole(&m_wholeLock);
        newestHeld = m_newestAtLogin.value(sessionId);
    }
    RoadPass pass;
    firstPass(state != m_catchUp.cend() ? *state : CatchUp(), session, newestHeld, &pass);
    if (pass.from <= 0)
        return false;
    *stretch = { pass.from, pass.upTo > 0 ? pass.upTo : now };
    return true;
}

bool HVContextServiceImpl::runPass(IRoomHistorySource* source, const RoadPass& pass)
{
    const QString& id = pass.id;
    QList<RoomHistoryLine> lines;
    bool answered = false;
    // Something asked failed: the room is asked again with the next call.
    bool failed = false;
    qint64 reach = 0;
    bool reachedKept = false;
    // The stretch a failed page left: its start (-1: the hole stays as it
    // was) and end (0: the newest).
    qint64 holeAfter = -1;
    qint64 holeBefore = 0;
    // Owed: where the stretch now starts (-1: it is in, or no page moved it
    // on: what is left stays marked for her scrolling).
    qint64 owedFrom = -1;
    // A first pass marks what it is to prove before it asks: a program that
    // ends before its pages are in (its exit deadline past) leaves the
    // stretch marked. What any pass's pages brought is unmarked only once
    // stored, with the row that counts it.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QList<QPair<qint64, qint64>> fetched;
    if (pass.ask == RoadAsk::Owed) {
        const Owed owed { pass.from, pass.upTo, pass.countsFrom, pass.countsTo, pass.keptFrom };
        if (pass.mark)
            markOwed(source, id, owed);
        const Paged paged = pageForward(source, id, pass.from, pass.upTo, &lines);
        answered = paged.answered;
        failed = !answered || paged.failed;
        const qint64 end = pass.upTo > 0 ? pass.upTo : ServerClock::latest();
        const qint64 to = paged.done ? end : paged.last;
        if (to > pass.from)
            fetched.append({ pass.from, to });
        if (failed)
            owedFrom = std::max(pass.from, paged.last);
        else if (!paged.done && paged.last > pass.from)
            owedFrom = paged.last;
    } else if (pass.ask == RoadAsk::Since || pass.ask == RoadAsk::Hole) {
        if (pass.ask == RoadAsk::Since)
            source->LinesLeftOut(id, pass.from, pass.upTo > 0 ? pass.upTo : now);
        const Paged paged = pageForward(source, id, pass.from, pass.upTo, &lines);
        answered = paged.answered;
        failed = !answered;
        if (pass.ask == RoadAsk::Since && answered)
            fetched.append({ pass.from, paged.done ? (pass.upTo > 0 ? pass.upTo : now) : paged.last });
        if (pass.ask == RoadAsk::Hole) {
            // What came of the stretch left out leaves its mark.
            const qint64 end = pass.upTo > 0 ? pass.upTo : ServerClock::latest();
            const qint64 to = paged.done ? end : paged.last;
            if (to > pass.from)
                fetched.append({ pass.from, to });
            holeAfter = 0;
            if (paged.failed) {
                holeAfter = paged.last > pass.from ? paged.last : pass.from;
                holeBefore = pass.upTo;
            }
        }
        if (answered && !paged.done && pass.upTo == 0) {
            // Past the bound, or a page failed: the newest lines too, for
            // the row.
            QList<RoomHistoryLine> newest;
            const bool came = source->NewestLines(id, kNewestPage, &newest);
            RoomHistoryPager::bound(&newest, kNewestPage);
            if (came && !newest.isEmpty()) {
                // Pages that overlap leave nothing out (a line's body carries
                // its id).
                QSet<QString> taken;
                for (const RoomHistoryLine& line : qAsConst(lines))
                    taken.insert(line.body);
                const bool overlaps = std::any_of(newest.cbegin(), newest.cend(),
                    [&taken](const RoomHistoryLine& line) { return taken.contains(line.body); });
                if (pass.ask == RoadAsk::Since)
                    fetched.append({ overlaps || lines.isEmpty() ? pass.from : newest.constFirst().time, now });
                if (!overlaps && !lines.isEmpty()) {
                    // The page's oldest millisecond may go on before it: its
                    // lines come whole with the stretch left out, so they
                    // keep their order.
                    const qint64 oldest = newest.constFirst().time;
                    if (newest.constLast().time != oldest)
                        newest.erase(newest.begin(), std::find_if(newest.begin(), newest.end(),
                            [oldest](const RoomHistoryLine& line) { return line.time != oldest; }));
                    source->LinesLeftOut(id, paged.last, oldest);
                    if (paged.failed) {
                        holeAfter = paged.last;
                        holeBefore = oldest;
                    }
                }
                lines += newest;
            } else if (paged.failed) {
                // Nothing says where the room ends: marked up to now.
                source->LinesLeftOut(id, paged.last, QDateTime::currentMSecsSinceEpoch());
                holeAfter = paged.last;
                holeBefore = 0;
            }
        }
        if (pass.ask == RoadAsk::Since && pass.upTo > 0 && answered && !paged.done) {
            source->LinesLeftOut(id, paged.last, pass.upTo);
            if (paged.failed) {
                holeAfter = paged.last;
                holeBefore = pass.upTo;
            }
        }
        failed = failed || paged.failed;
    } else {
        qint64 upTo = pass.upTo;
        qint64 from = pass.from;
        // Short of a full store (whose refused lines are owed already), what
        // lies past the oldest kept line is to be proven.
        qint64 keptFrom = 0;
        if (pass.ask == RoadAsk::Newest) {
            bool keptAny = false;
            {
                QMutexLocker locker(&m_messageLock);
                const auto state = m_catchUp.constFind(id);
                keptAny = state != m_catchUp.cend() && state->oldestKept > 0;
                if (keptAny && !keptFilledStore())
                    keptFrom = state->oldestKept;
            }
            if (keptFrom > 0)
                source->LinesLeftOut(id, keptFrom, now);
            const int count = keptAny ? kNewestPage : kNewestLine;
            answered = source->NewestLines(id, count, &lines);
            failed = !answered;
            RoomHistoryPager::bound(&lines, count);
            reach = answered && !lines.isEmpty() ? lines.constFirst().time : 0;
            if (keptFrom > 0 && answered) {
                // A full page's oldest millisecond may go on before it: the
                // page proves the room only from its next millisecond on.
                qint64 provenFrom = reach > 0 ? reach : keptFrom;
                if (reach > 0 && lines.size() >= count) {
                    const auto next = std::find_if(lines.cbegin(), lines.cend(),
                        [reach](const RoomHistoryLine& line) { return line.time != reach; });
                    provenFrom = next != lines.cend() ? next->time : 0;
                }
                if (provenFrom > 0)
                    fetched.append({ provenFrom, now });
            }
            upTo = reach;
            const QString reachId = reach > 0 ? decodedId(id, lines.constFirst()) : QString();
            // The lines from the oldest kept one up to those came while the
            // user was away too: asked even when the page's oldest line was
            // kept, as another computer of hers may have taken some between.
            QMutexLocker locker(&m_messageLock);
            CatchUp& state = m_catchUp[id];
            if (reach > 0 && (state.reach == 0 || reach < state.reach)) {
                const HVMessage* held = m_store->getMessage(id, reachId);
                state.reachId = reachId;
                state.reachKept = held && held->isKept();
            }
            // Past a full store's newest kept line the stretch is owed.
            from = keptFilledStore() ? 0 : keptLinesEnd(state);
            if (from > 0 && upTo > 0 && from < upTo) {
                state.gapAskedFrom = state.oldestKept;
                if (from == state.oldestKept)
                    state.keptGapTo = std::max(state.keptGapTo, upTo);
            }
        }
        if (from > 0 && upTo > 0 && from < upTo) {
            QList<RoomHistoryLine> between;
            const Paged paged = pageForward(source, id, from, upTo, &between);
            if (paged.answered) {
                answered = true;
                if (keptFrom > 0)
                    fetched.append({ from, paged.done ? upTo : paged.last });
                reach = from;
                // Reached by the oldest kept line: older kept lines come
                // with the lines between.
                reachedKept = true;
                if (!paged.done)
                    source->LinesLeftOut(id, paged.last, upTo);
                if (paged.failed) {
                    holeAfter = paged.last;
                    holeBefore = upTo;
                }
                lines = between + lines;
            }
            failed = failed || paged.failed;
            // Unanswered, the lines between are asked again with the room.
            if (!paged.answered) {
                QMutexLocker locker(&m_messageLock);
                m_catchUp[id].gapAskedFrom = 0;
            }
        }
    }

    // Decoded here, off the GUI thread, in the order the service keeps them.
    IHVCodec* codec = m_plugins().codec;
    QList<HVMessage> messages;
    messages.reserve(lines.size());
    for (const RoomHistoryLine& line : qAsConst(lines)) {
        HVMessage message;
        message.setSessionId(id);
        message.setSendStatus(HVMessage::Sent);
        message.setSenderId(line.senderId);
        message.setTime(static_cast<unsigned long long>(line.time));
        message.setRoommates(line.roommates);
        message.setReadmates(line.readmates);
        if (codec)
            codec->Decode(message, line.body);
        messages << message;
    }
    lines.clear();
    // The stream ended while the pages were read: what they hold from after
    // its end was kept for her, to come with the next stream's kept lines,
    // or taken by another computer of hers, which the return asks. Held now
    // by the history's rule it would not count, and a restart before those
    // lines come would forget that it was to count when they do.
    bool streamDown = false;
    {
        std::lock_guard<std::mutex> road(m_roadLock);
        streamDown = m_keptComing;
    }
    qint64 streamEnd = 0;
    if (streamDown) {
        QMutexLocker locker(&m_messageLock);
        streamEnd = m_streamEnd;
    }
    if (streamEnd > 0)
        messages.erase(
            std::remove_if(messages.begin(), messages.end(),
                [streamEnd](const HVMessage& line) { return static_cast<qint64>(line.getTime()) > streamEnd; }),
            messages.end());

    // A line of a stretch owed to her counts whichever pass brings it: held
    // uncounted, no later page would count it after a restart.
    // Its own stretch as it stands now: a stream that ended while it paged
    // bounds what it counts.
    QList<QPair<qint64, qint64>> owedCounts;
    {
        QMutexLocker locker(&m_messageLock);
        bool ownHeld = false;
        for (const Owed& owed : qAsConst(m_catchUp[id].owed)) {
            owedCounts.append({ owed.countsFrom, owed.countsTo });
            ownHeld = ownHeld || (owed.from == pass.from && owed.to == pass.upTo);
        }
        if (pass.ask == RoadAsk::Owed && !ownHeld)
            owedCounts.append({ pass.countsFrom, pass.countsTo });
    }
    const auto roadOf = [&owedCounts](const HVMessage& line) {
        const qint64 time = static_cast<qint64>(line.getTime());
        return std::any_of(owedCounts.cbegin(), owedCounts.cend(),
                   [time](const QPair<qint64, qint64>& counts) { return time >= counts.first && time <= counts.second; })
            ? Road::Owed
            : Road::History;
    };
    Merged merged;
    bool counted = false;
    bool owedCounted = false;
    // In the history's order, each run of lines by its road.
    for (int start = 0; start < messages.size();) {
        const Road road = roadOf(messages.at(start));
        int end = start + 1;
        while (end < messages.size() && roadOf(messages.at(end)) == road)
            ++end;
        counted = mergeHistory(messages.mid(start, end - start), road, &merged) || counted;
        start = end;
    }
    {
        QMutexLocker locker(&m_messageLock);
        CatchUp& state = m_catchUp[id];
        // A stream's end may have owed a stretch since its lines were read
        // above: what they brought of it uncounted counts.
        owedCounted = countOwed(id, &state);
        counted = owedCounted || counted;
        if (pass.ask == RoadAsk::Owed) {
            const auto owed = std::find_if(state.owed.begin(), state.owed.end(),
                [&pass](const Owed& stretch) { return stretch.from == pass.from && stretch.to == pass.upTo; });
            if (owed != state.owed.end()) {
                if (owedFrom < 0)
                    state.owed.erase(owed);
                else
                    owed->from = owedFrom;
            }
        }
        if (reach > 0 && (state.reach == 0 || reach < state.reach)) {
            state.reach = reach;
            if (reachedKept) {
                state.reachId.clear();
                state.reachKept = true;
            }
        }
        // Unanswered, the room's first pass is asked again with the room.
        if (!answered && (pass.ask == RoadAsk::Newest || pass.ask == RoadAsk::Since))
            state.asked = false;
        if (holeAfter >= 0) {
            state.holeAfter = holeAfter;
            state.holeBefore = holeBefore;
        }
    }
    IDataPersitenceService* persistence = m_plugins().persistence;
    if (persistence && (!merged.toStore.isEmpty() || counted)) {
        // The room's new lines and its row in one go, under the session lock,
        // which a deletion holds until the store has dropped the room: a room
        // left meanwhile gets no rows, which would come back with it. A kept
        // line, dated by the server's store to its whole second, is stored
        // again with the history's millisecond, among the lines of its time
        // in the history's order: otherwise after a restart it would stand
        // before lines of its second that came before it.
        PersistenceWriteBatch batch(persistence);
        QMutexLocker locker(&m_sessionLock);
        if (HVSession* session = m_store->getSession(id)) {
            for (const QString& line : qAsConst(merged.toStore)) {
                if (HVMessage* held = session->getMessage(line))
                    persistence->SaveMessage(held);
            }
            persistence->SaveSession(session);
        }
    }
    // Up to when the pass began, and short of what a stream that ended
    // meanwhile owes: lines of its stretch may have reached the history
    // after the pages were read.
    qint64 proven = now;
    {
        QMutexLocker locker(&m_messageLock);
        // (What a full store refused counts on until a stream ends.)
        for (const Owed& owed : qAsConst(m_catchUp[id].owed)) {
            if (owed.countsTo >= now && owed.countsTo != std::numeric_limits<qint64>::max())
                proven = std::min(proven, owed.from);
        }
    }
    for (const auto& stretch : qAsConst(fetched)) {
        const qint64 to = std::min(stretch.second, proven);
        if (to > stretch.first)
            source->LinesFetched(id, stretch.first, to);
    }
    HVEventMessage event;
    event.setID(id);
    event.setOptionEnum((answered ? kCaughtUpAnswered : 0) | (merged.brought ? kCaughtUpBrought : 0)
        | (counted ? kCaughtUpCounted : 0));
    event.setInfoString(QStringLiteral("房间记录已同步"));
    Notify(kEventRoomCaughtUp, event);
    return answered && !failed;
}
