// A room's catch-up: the one road by which a room's history reaches this
// home at login, whatever brought the room's lines first.
#include "HVContextServiceImpl.h"

#include "HVContext.h"
#include "HVEventMessage.h"
#include "HVMessage.h"
#include "HVSession.h"
#include "IDataPersitenceService.h"
#include "IHVCodec.h"
#include "IRoomHistorySource.h"
#include "PersistenceWriteBatch.h"

#include <QSet>
#include <QThreadPool>

#include <algorithm>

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
    // The time of the last line taken (milliseconds), or the start less one.
    qint64 last = 0;
};

// Adds the room's lines written from `from` on up to `upTo` (both
// milliseconds; 0: no end), oldest first, paging forward by time.
Paged pageForward(IRoomHistorySource* source, const QString& id, qint64 from, qint64 upTo,
    QList<RoomHistoryLine>* into)
{
    Paged paged;
    qint64 peg = from - 1;
    paged.last = peg;
    // Lines of the last page's last millisecond, asked again with the next.
    int taken = 0;
    for (int page = 0; page < kForwardPages; ++page) {
        QList<RoomHistoryLine> lines;
        if (!source->LinesAfter(id, peg, kForwardPage, &lines))
            return paged;
        paged.answered = true;
        int skip = taken;
        for (const RoomHistoryLine& line : qAsConst(lines)) {
            if (line.time == peg + 1 && skip > 0) {
                --skip;
                continue;
            }
            // The lines of upTo's millisecond are asked too: those older
            // than the newest page may share it.
            if (upTo > 0 && line.time > upTo) {
                paged.done = true;
                return paged;
            }
            into->append(line);
            paged.last = line.time;
        }
        if (lines.size() < kForwardPage) {
            paged.done = true;
            return paged;
        }
        const qint64 last = lines.constLast().time;
        const int atLast = static_cast<int>(std::count_if(
            lines.cbegin(), lines.cend(), [last](const RoomHistoryLine& line) { return line.time == last; }));
        // A page of one millisecond: on past it.
        if (atLast == lines.size()) {
            peg = last;
            taken = 0;
        } else {
            peg = last - 1;
            taken = atLast;
        }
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
    // Since: the newest line held; KeptGap: the oldest kept line.
    qint64 from = 0;
    // KeptGap: how far back the history reached.
    qint64 upTo = 0;
};

void HVContextServiceImpl::SetRoomHistorySource(IRoomHistorySource* source)
{
    {
        std::lock_guard<std::mutex> road(m_roadLock);
        m_historySource = source;
    }
    if (!source)
        m_roadPool->waitForDone();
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
        // The threads that run rooms take the rest in turn: a burst of
        // hundreds of rooms wakes no more threads than run side by side.
        started = std::max(0,
            std::min(m_roadPool->maxThreadCount() - m_roadRunners, static_cast<int>(m_roadQueue.size())));
        m_roadRunners += started;
    }
    for (int i = 0; i < started; ++i)
        m_roadPool->start([this] { runRoads(); });
}

void HVContextServiceImpl::runRoads()
{
    for (;;) {
        QString sessionId;
        {
            std::lock_guard<std::mutex> road(m_roadLock);
            if (m_roadQueue.empty()) {
                --m_roadRunners;
                return;
            }
            sessionId = std::move(m_roadQueue.front());
            m_roadQueue.pop_front();
        }
        runRoad(sessionId);
    }
}

void HVContextServiceImpl::runRoad(const QString& sessionId)
{
    for (;;) {
        IRoomHistorySource* source = nullptr;
        {
            std::lock_guard<std::mutex> road(m_roadLock);
            source = m_historySource;
            m_roadAgain.remove(sessionId);
        }
        RoadPass pass;
        // Nothing due for a room held here: only a new gap or the room's
        // going asks again.
        bool settled = false;
        if (source) {
            if (!nextPass(sessionId, &pass))
                settled = !pass.id.isEmpty();
            // A pass the service failed is not asked again until the room is.
            else if (runPass(source, pass))
                continue;
        }
        std::lock_guard<std::mutex> road(m_roadLock);
        if (!source || !m_roadAgain.contains(sessionId)) {
            m_roadRooms.remove(sessionId);
            if (settled)
                m_roadSettled.insert(sessionId);
            return;
        }
    }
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
        // What came after the newest line this home held at login, whatever
        // came meanwhile.
        if (newestHeld > 0) {
            pass->ask = RoadAsk::Since;
            pass->from = newestHeld;
        } else {
            pass->ask = RoadAsk::Newest;
        }
        return true;
    }
    // Lines kept for the user older than what the history brought: the
    // lines between came while she was away too. Asked once from each
    // oldest kept line, so a failed answer is not asked again and again.
    // None when the line the history reached was kept too: the server
    // kept every line up to its limit, so the lines between were kept.
    if (state.oldestKept > 0 && state.reach > 0 && state.oldestKept < state.reach && !state.reachKept
        && state.gapAskedFrom != state.oldestKept) {
        state.gapAskedFrom = state.oldestKept;
        pass->ask = RoadAsk::KeptGap;
        pass->from = state.oldestKept;
        pass->upTo = state.reach;
        return true;
    }
    return false;
}

bool HVContextServiceImpl::runPass(IRoomHistorySource* source, const RoadPass& pass)
{
    const QString& id = pass.id;
    QList<RoomHistoryLine> lines;
    bool answered = false;
    qint64 reach = 0;
    bool reachedKept = false;
    if (pass.ask == RoadAsk::Since) {
        const Paged paged = pageForward(source, id, pass.from, 0, &lines);
        answered = paged.answered;
        if (answered && !paged.done) {
            // Past the bound: the newest lines too, for the row.
            QList<RoomHistoryLine> newest;
            if (source->NewestLines(id, kNewestPage, &newest) && !newest.isEmpty()) {
                // Pages that overlap leave nothing out (a line's body carries
                // its id).
                QSet<QString> taken;
                for (const RoomHistoryLine& line : qAsConst(lines))
                    taken.insert(line.body);
                const bool overlaps = std::any_of(newest.cbegin(), newest.cend(),
                    [&taken](const RoomHistoryLine& line) { return taken.contains(line.body); });
                if (!overlaps && !lines.isEmpty()) {
                    // The page's oldest millisecond may go on before it: its
                    // lines come whole with the stretch left out, so they
                    // keep their order.
                    const qint64 oldest = newest.constFirst().time;
                    if (newest.constLast().time != oldest)
                        newest.erase(newest.begin(), std::find_if(newest.begin(), newest.end(),
                            [oldest](const RoomHistoryLine& line) { return line.time != oldest; }));
                    source->LinesLeftOut(id, paged.last, oldest);
                }
                lines += newest;
            }
        }
    } else {
        qint64 upTo = pass.upTo;
        qint64 from = pass.from;
        if (pass.ask == RoadAsk::Newest) {
            bool keptAny = false;
            {
                QMutexLocker locker(&m_messageLock);
                const auto state = m_catchUp.constFind(id);
                keptAny = state != m_catchUp.cend() && state->oldestKept > 0;
            }
            answered = source->NewestLines(id, keptAny ? kNewestPage : kNewestLine, &lines);
            reach = answered && !lines.isEmpty() ? lines.constFirst().time : 0;
            upTo = reach;
            const QString reachId = reach > 0 ? decodedId(id, lines.constFirst()) : QString();
            // The lines from the oldest kept one up to those came while the
            // user was away too; kept, unless the server's store refused
            // lines before the newest page.
            QMutexLocker locker(&m_messageLock);
            CatchUp& state = m_catchUp[id];
            if (reach > 0 && (state.reach == 0 || reach < state.reach)) {
                const HVMessage* held = m_store->getMessage(id, reachId);
                state.reachId = reachId;
                state.reachKept = held && held->isKept();
            }
            from = state.oldestKept;
            if (from > 0 && upTo > 0 && from < upTo) {
                state.gapAskedFrom = from;
                if (state.reachKept)
                    from = 0;
            }
        }
        if (from > 0 && upTo > 0 && from < upTo) {
            QList<RoomHistoryLine> between;
            const Paged paged = pageForward(source, id, from, upTo, &between);
            if (paged.answered) {
                answered = true;
                reach = from;
                // Reached by the oldest kept line: older kept lines come
                // with the lines between.
                reachedKept = true;
                if (!paged.done)
                    source->LinesLeftOut(id, paged.last, upTo);
                lines = between + lines;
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

    QList<HVMessage> fresh;
    const bool counted = mergeHistory(messages, &fresh);
    {
        QMutexLocker locker(&m_messageLock);
        CatchUp& state = m_catchUp[id];
        if (reach > 0 && (state.reach == 0 || reach < state.reach)) {
            state.reach = reach;
            if (reachedKept) {
                state.reachId.clear();
                state.reachKept = true;
            }
        }
        // Unanswered, the room's first pass is asked again with the room.
        if (!answered && pass.ask != RoadAsk::KeptGap)
            state.asked = false;
    }
    IDataPersitenceService* persistence = m_plugins().persistence;
    if (persistence && !fresh.isEmpty()) {
        // The room's new lines and its row in one go.
        PersistenceWriteBatch batch(persistence);
        for (HVMessage& message : fresh)
            persistence->SaveMessage(&message);
        saveSessionRow(persistence, id);
    }
    HVEventMessage event;
    event.setID(id);
    event.setOptionEnum((answered ? kCaughtUpAnswered : 0) | (fresh.isEmpty() ? 0 : kCaughtUpBrought)
        | (counted ? kCaughtUpCounted : 0));
    event.setInfoString(QStringLiteral("房间记录已同步"));
    Notify(kEventRoomCaughtUp, event);
    return answered;
}
