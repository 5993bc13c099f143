#pragma once

#include <QHash>
#include <QString>

#include <deque>
#include <functional>
#include <mutex>
#include <vector>

class QThreadPool;

// Where and when the picture reader's decodes run. It has threads of its own,
// apart from the global pool that history loads and login steps share: quick
// ones read headers and decode small pictures, heavy ones decode large
// pictures once their bytes are held, and waiting ones run callers of read()
// that may wait there for their bytes.
//
// Large decodes wait here, in a queue per source (the peer a picture came
// from), and go on to their bytes and the heavy threads in turn: the source
// with the fewest under way first, sources alike in the order they came. One
// peer's thirty large pictures then hold another's back by a decode or two,
// not by all thirty. No more are under way than there are heavy threads, so
// that the turns are taken here and not in the pool's queue.
class PictureDecodeTurns final
{
public:
    enum class Lane
    {
        Quick,
        Heavy,
        Waiting
    };

    PictureDecodeTurns(const PictureDecodeTurns&) = delete;
    PictureDecodeTurns& operator=(const PictureDecodeTurns&) = delete;

    // Never destroyed: a decode may still run while the program ends.
    static QThreadPool& threads(Lane lane);
    static PictureDecodeTurns& shared();

    // Calls start once the source's turn comes: at once on this thread, or
    // on the thread of the decode whose end makes room (so start should only
    // hand the work on). Each started one ends with finished(source).
    void add(const QString& source, std::function<void()> start);
    void finished(const QString& source);
    // Whether none waits for its turn or is under way.
    bool idle();

    // Waits until no decode is left on any lane, waiting for its bytes of the
    // shared budget or for its turn, at most msecs (-1: for ever); false when
    // some are.
    static bool waitForDone(int msecs);

private:
    PictureDecodeTurns() = default;

    std::vector<std::function<void()>> takeTurnsLocked();

    std::mutex m_mutex;
    QHash<QString, std::deque<std::function<void()>>> m_waiting;
    // Sources with a decode waiting, the next in turn first among equals.
    std::deque<QString> m_order;
    QHash<QString, int> m_runningBySource;
    int m_running = 0;
};
