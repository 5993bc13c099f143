// How the chat streams bound what a room's catch-up owes: each stream's
// start takes the newest line the server dated that each room holds, and its
// end owes every room the stretch after what the stream proved, marked at
// once; a return asks what its drop left owed.
#include "HVContextServiceImpl.h"

#include "HVContext.h"
#include "HVMessage.h"
#include "HVSession.h"
#include "IRoomHistorySource.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <algorithm>

bool HVContextServiceImpl::CatchUpAfterReturn(const QString& sessionId)
{
    {
        std::lock_guard<std::mutex> road(m_roadLock);
        if (!m_historySource)
            return false;
    }
    {
        QMutexLocker locker(&m_messageLock);
        const auto state = m_catchUp.find(sessionId);
        if (state == m_catchUp.end())
            return false;
        // The stretch its stream's end left is owed. Without one
        // (nothing the server dated was held then) the room is asked as at
        // a login; the kept lines of the new stream say nothing of what
        // came before them.
        if (!std::exchange(state->dropOwed, false)) {
            if (!state->asked)
                return false;
            state->asked = false;
        }
    }
    CatchUpRoom(sessionId);
    return true;
}

qint64 HVContextServiceImpl::judgedTo(QList<QPair<qint64, qint64>> marked, qint64 newest)
{
    std::sort(marked.begin(), marked.end());
    qint64 reach = newest;
    for (const auto& stretch : qAsConst(marked)) {
        if (stretch.first <= reach && stretch.second > reach)
            reach = stretch.second;
    }
    return reach;
}

bool HVContextServiceImpl::countOwed(const QString& sessionId, CatchUp* state)
{
    HVSession* session = m_store->getSession(sessionId);
    bool counted = false;
    for (auto line = state->uncounted.begin(); session && line != state->uncounted.end();) {
        const qint64 time = line.value();
        if (std::none_of(state->owed.cbegin(), state->owed.cend(),
                [time](const Owed& owed) { return time >= owed.countsFrom && time <= owed.countsTo; })) {
            ++line;
            continue;
        }
        session->setInc(session->getInc() + 1);
        line = state->uncounted.erase(line);
        counted = true;
    }
    return counted;
}

void HVContextServiceImpl::noteStreamStart()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // What came between a stream's end and this start is owed by the rooms'
    // returns, marked so far only up to that end: marked up to here, left
    // out (what the new stream keeps for her comes, or is owed, with it),
    // before a quit during the return's catch-up forgets it.
    QList<QPair<QString, QPair<qint64, qint64>>> away;
    {
        QMutexLocker locker(&m_messageLock);
        markStreamStart(now, &away);
    }
    QSet<QString> rooms;
    IRoomHistorySource* source = roadRooms(&rooms, false);
    for (const auto& stretch : qAsConst(away)) {
        if (source)
            source->LinesLeftOut(stretch.first, stretch.second.first, stretch.second.second);
    }
}

void HVContextServiceImpl::markStreamStart(qint64 now, QList<QPair<QString, QPair<qint64, qint64>>>* away)
{
    for (auto state = m_catchUp.cbegin(); state != m_catchUp.cend(); ++state) {
        for (const Owed& owed : state->owed) {
            if (owed.to == 0 && owed.countsTo < now && m_store->getSession(state.key()))
                away->append({ state.key(), { owed.countsTo, now } });
        }
    }
    m_streamStart = now;
    m_streamed = 0;
    // The server hands over its store with each stream, emptied then: a
    // store the last stream's kept lines filled says nothing of what came
    // since (what it refused is owed already).
    m_keptLines = 0;
    m_newestKept = 0;
    for (CatchUp& state : m_catchUp)
        state.pastKeptOwed = false;
    QSet<QString> rooms;
    {
        QMutexLocker whole(&m_wholeLock);
        for (auto it = m_newestAtLogin.cbegin(); it != m_newestAtLogin.cend(); ++it)
            rooms.insert(it.key());
    }
    for (auto it = m_catchUp.cbegin(); it != m_catchUp.cend(); ++it)
        rooms.insert(it.key());
    for (const QString& id : qAsConst(rooms)) {
        if (!m_store->getSession(id))
            continue;
        // Only lines the server dated: one that never went out, a notice
        // made here or a clock running ahead would skip what came.
        qint64 newest = 0;
        for (const HVMessage* message : m_store->getMessageList(id)) {
            if (message && serverDated(*message, now))
                newest = std::max(newest, static_cast<qint64>(message->getTime()));
        }
        CatchUp& state = m_catchUp[id];
        state.streamFrom = newest;
        state.streamed = 0;
    }
}

void HVContextServiceImpl::StreamEnded(bool keptLinesEnded)
{
    QSet<QString> rooms;
    // Catch-ups wait for the next stream's kept lines, as at a login.
    IRoomHistorySource* source = roadRooms(&rooms, true);
    if (!source)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A stream that ends before its first kept line, with none ended before
    // it this run: what an earlier run marked past a room's newest line was
    // judged then, left out (taken by another computer of hers) or owed
    // (counted by its own mark).
    QHash<QString, QList<QPair<qint64, qint64>>> judged;
    bool firstOfRun = false;
    {
        QMutexLocker locker(&m_messageLock);
        firstOfRun = !keptLinesEnded && m_streamEnd <= 0 && m_streamed <= 0;
    }
    if (firstOfRun) {
        for (const QString& id : qAsConst(rooms))
            judged.insert(id, source->LeftOutStretches(id) + source->OwedStretches(id));
    }
    QList<QPair<QString, Owed>> owedNow;
    // Rooms that hold nothing the server dated and lost their kept lines
    // before the first came: where those began nothing here tells.
    QStringList unbounded;
    QStringList counted;
    // Rooms whose first pass was not taken: held till the next stream, it
    // is marked now, as it would have been before asking.
    QList<QPair<QString, QPair<qint64, qint64>>> unproven;
    {
        QMutexLocker locker(&m_messageLock);
        unproven = firstPassStretches(rooms, now, false);
        // What a full store refused came before this stream: a line dated
        // after its end went to another computer of hers, or is owed below.
        for (CatchUp& state : m_catchUp) {
            for (Owed& owed : state.owed)
                owed.countsTo = std::min(owed.countsTo, now);
        }
        for (const QString& id : qAsConst(rooms)) {
            if (!m_store->getSession(id))
                continue;
            // Proven up to the newest line the stream brought, of the room
            // or of any (it lost only what came after), or to what was held
            // as it began; with none of them, to its start. A line a page
            // brought meanwhile proves nothing of the lines before it.
            CatchUp& state = m_catchUp[id];
            qint64 newest = std::max({ state.streamed, state.streamFrom, m_streamed });
            const bool heldLine = newest > 0;
            if (!heldLine)
                newest = m_streamStart;
            if (newest <= 0)
                continue;
            state.dropOwed = true;
            // Its lines count as the stream's would have: those since it
            // began, and before that, while it was handing over kept lines,
            // those the server kept (taken to be all that came since the
            // first of them, as a full store's are). A stream that ended
            // before its first kept line lost them all: what came after the
            // newest line held was kept for her, not what shares its
            // millisecond (she had that one, or another computer did), nor
            // what came before the last stream ended, which that stream
            // brought or owes.
            qint64 countsFrom = std::max(newest, m_streamStart);
            if (!keptLinesEnded)
                countsFrom = m_streamed > 0 || !heldLine ? newest : std::max(newest + 1, m_streamEnd);
            if (!keptLinesEnded && heldLine && m_streamed <= 0)
                countsFrom = std::max(countsFrom, judgedTo(judged.value(id), newest) + 1);
            const Owed owed { newest, 0, countsFrom, now };
            if (!keptLinesEnded && !heldLine && m_streamed <= 0)
                unbounded << id;
            state.owed.append(owed);
            owedNow.append({ id, owed });
            if (countOwed(id, &state) && !counted.contains(id))
                counted << id;
        }
        m_streamEnd = now;
    }
    saveCounted(counted);
    // Marked at once: a quit before the next stream, or during its catch-up,
    // must not forget them.
    QStringList asked;
    for (const auto& owed : qAsConst(owedNow)) {
        asked << owed.first;
        // Its lines before the stream are marked from the room's start, as
        // a first full page marks the lines above it: reached by scrolling.
        if (unbounded.contains(owed.first))
            source->LinesLeftOut(owed.first, 0, owed.second.from);
        markOwed(source, owed.first, owed.second);
    }
    // Owed stays owed where a stretch left out meets it.
    for (const auto& stretch : qAsConst(unproven))
        source->LinesLeftOut(stretch.first, stretch.second.first, stretch.second.second);
    queueRoads(asked, true);
}
