#include "RoomHistoryPager.h"

#include "ServerClock.h"

#include <algorithm>

RoomHistoryPager::RoomHistoryPager(Direction direction, qint64 edge, int page)
    : m_direction(direction)
    , m_edge(edge)
    , m_page(page)
    , m_size(page)
{
}

void RoomHistoryPager::bound(QList<RoomHistoryLine>* lines, int count, qint64 after, qint64 before)
{
    const qint64 latest = ServerClock::latest();
    lines->erase(std::remove_if(lines->begin(), lines->end(),
                     [latest, after, before](const RoomHistoryLine& line) {
                         return line.time > latest || line.time <= after || line.time >= before;
                     }),
        lines->end());
    if (count >= 0 && lines->size() > count) {
        if (after != std::numeric_limits<qint64>::min())
            lines->erase(lines->begin() + count, lines->end());
        else
            lines->erase(lines->begin(), lines->end() - count);
    }
}

QList<RoomHistoryLine> RoomHistoryPager::take(QList<RoomHistoryLine> answer)
{
    const bool forward = m_direction == Direction::Forward;
    const int asked = m_size;
    if (forward) {
        bound(&answer, asked, m_edge);
    } else {
        bound(&answer, asked, std::numeric_limits<qint64>::min(), m_edge);
        std::reverse(answer.begin(), answer.end());
    }
    m_atEnd = answer.size() < asked;
    m_oneMillisecond = false;
    m_tooWide = false;
    // The edge's millisecond comes first in the direction's order.
    const qint64 edgeTime = forward ? m_edge + 1 : m_edge - 1;
    int skip = m_taken;
    QList<RoomHistoryLine> fresh;
    fresh.reserve(answer.size());
    for (RoomHistoryLine& line : answer) {
        if (line.time == edgeTime && skip > 0) {
            --skip;
            continue;
        }
        fresh.append(std::move(line));
    }
    if (m_atEnd)
        return fresh;
    // The last millisecond is asked again, its lines taken passed over: a
    // page it filled whole, wider.
    const qint64 last = answer.constLast().time;
    const int atLast = static_cast<int>(std::count_if(
        answer.cbegin(), answer.cend(), [last](const RoomHistoryLine& line) { return line.time == last; }));
    m_oneMillisecond = atLast == answer.size();
    m_tooWide = m_oneMillisecond && asked >= kWidest;
    m_size = m_oneMillisecond ? std::min(asked * kWidening, kWidest) : m_page;
    m_edge = forward ? last - 1 : last + 1;
    m_taken = atLast;
    return fresh;
}
