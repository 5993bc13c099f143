#pragma once

#include "IRoomHistorySource.h"

#include <limits>

// Pages a room's history by time, forward (lines after a time, oldest
// first) or backward (lines before a time, newest first), the one way both
// the login's catch-up and the view's gap filling page it. Each answer is
// taken only as asked. A page that ends inside a millisecond asks that
// millisecond again with the next page, passing over the lines of it
// already taken; a page that one millisecond fills whole is asked again
// wider, up to the widest page, so its lines come whole in the service's
// order.
class RoomHistoryPager
{
public:
    enum class Direction
    {
        Forward,
        Backward,
    };

    // A millisecond of more lines than this is not fetched whole: the rest
    // of it stays behind a gap mark.
    static constexpr int kWidest = 25600;
    static constexpr int kWidening = 4;

    // Forward pages are asked after `edge`, backward ones before it.
    RoomHistoryPager(Direction direction, qint64 edge, int page);

    // What the next page asks: lines after (forward) or before (backward)
    // this time, at most this many.
    qint64 edge() const { return m_edge; }
    int size() const { return m_size; }

    // Takes the answer to the page asked (oldest first, as a history source
    // answers) and sets the next page; returns the lines not taken before,
    // in the direction's order.
    QList<RoomHistoryLine> take(QList<RoomHistoryLine> answer);

    // The last answer held fewer lines than asked: nothing lies past it.
    bool atEnd() const { return m_atEnd; }
    // The last answer was one millisecond's lines only: the next page asks
    // it again, wider.
    bool widening() const { return m_oneMillisecond && !m_tooWide; }
    // One millisecond filled the widest page: its lines past that page
    // cannot be fetched.
    bool tooWide() const { return m_tooWide; }

    // What an answer may hold: lines no later than the clock allows, after
    // `after` and before `before`, at most `count` (-1: any) of them, the
    // oldest when `after` bounds it, else the newest. Oldest first.
    static void bound(QList<RoomHistoryLine>* lines, int count, qint64 after = std::numeric_limits<qint64>::min(),
        qint64 before = std::numeric_limits<qint64>::max());

private:
    Direction m_direction;
    qint64 m_edge;
    int m_page;
    int m_size;
    // Lines of the edge's millisecond taken by earlier pages.
    int m_taken = 0;
    bool m_atEnd = false;
    bool m_oneMillisecond = false;
    bool m_tooWide = false;
};
