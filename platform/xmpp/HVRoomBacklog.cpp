/*
 * Tracks a stream's kept lines from coming (begin) to being stored (end) to done (stored), and
 * queues the joins that wait for them. Each begin, end and stream end raises the generation, which
 * outdates earlier endings: if end() returned 2 and the stream then ends, stored(2) is false.
 */
#include "HVRoomBacklog.h"

#include <utility>

void HVRoomBacklog::begin()
{
    m_open = true;
    m_ending = false;
    m_bound = true;
    ++m_generation;
}

quint64 HVRoomBacklog::end()
{
    m_open = false;
    m_lost = false;
    m_ending = true;
    return ++m_generation;
}

bool HVRoomBacklog::stored(quint64 ending)
{
    if (!m_ending || ending != m_generation)
        return false;
    m_ending = false;
    return true;
}

HVRoomBacklog::StreamEnd HVRoomBacklog::streamEnded()
{
    StreamEnd ended;
    ended.keptLinesEnded = !std::exchange(m_open, false);
    ended.bound = std::exchange(m_bound, false);
    // Read before m_lost is set below, so it tells of earlier streams only.
    ended.lostBefore = m_lost;
    if (ended.bound)
        m_lost = true;
    m_ending = false;
    ++m_generation;
    return ended;
}

void HVRoomBacklog::deferJoin(const QString& roomId)
{
    // A room deferred twice keeps its first place.
    if (!m_deferredSet.contains(roomId)) {
        m_deferredSet.insert(roomId);
        m_deferred.append(roomId);
    }
}

void HVRoomBacklog::returnTo(const QString& roomId)
{
    m_returning.insert(roomId);
    deferJoin(roomId);
}

QList<HVRoomBacklog::Join> HVRoomBacklog::takeJoins()
{
    const QStringList rooms = std::exchange(m_deferred, {});
    m_deferredSet.clear();
    QList<Join> joins;
    joins.reserve(rooms.size());
    for (const QString& roomId : rooms)
        joins.append({ roomId, m_returning.remove(roomId) });
    return joins;
}
