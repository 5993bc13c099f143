/*
 * Decides which source's large decode starts next and owns the thread pools the decodes run on.
 * add() queues a start function under its source, finished() gives a place back, and both call
 * takeTurnsLocked() to fill the free places. The start functions are picked under m_mutex but
 * called after it is released, so they may call add() or finished() themselves. A missing
 * finished() would keep its place taken for good.
 */
#include "PictureDecodeTurns.h"

#include "PictureDecodeBudget.h"

#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>

#include <initializer_list>
#include <utility>

QThreadPool& PictureDecodeTurns::threads(Lane lane)
{
    static QThreadPool* const pools[] = { new QThreadPool, new QThreadPool, new QThreadPool };
    static const bool sized = [] {
        pools[int(Lane::Quick)]->setMaxThreadCount(2);
        // Half the cores, held between 2 and 4: 2 cores give 2 threads, 6 give 3 and 16 give 4.
        pools[int(Lane::Heavy)]->setMaxThreadCount(qBound(2, QThread::idealThreadCount() / 2, 4));
        pools[int(Lane::Waiting)]->setMaxThreadCount(4);
        return true;
    }();
    Q_UNUSED(sized);
    return *pools[int(lane)];
}

PictureDecodeTurns& PictureDecodeTurns::shared()
{
    // Never destroyed: a decode may still end while the program ends.
    static auto* turns = new PictureDecodeTurns;
    return *turns;
}

void PictureDecodeTurns::add(const QString& source, std::function<void()> start)
{
    std::vector<std::function<void()>> starts;
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        std::deque<std::function<void()>>& waiting = m_waiting[source];
        // A source stands in m_order once, and just while its queue has entries; a second entry
        // would outlive the queue.
        if (waiting.empty())
            m_order.push_back(source);
        waiting.push_back(std::move(start));
        starts = takeTurnsLocked();
    }
    for (const auto& started : starts)
        started();
}

void PictureDecodeTurns::finished(const QString& source)
{
    std::vector<std::function<void()>> starts;
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        --m_running;
        auto running = m_runningBySource.find(source);
        // Sources at zero are dropped so the hash does not grow with each peer seen; value() reads
        // a missing one as 0.
        if (running != m_runningBySource.end() && --running.value() <= 0)
            m_runningBySource.erase(running);
        starts = takeTurnsLocked();
    }
    for (const auto& started : starts)
        started();
}

bool PictureDecodeTurns::idle()
{
    std::lock_guard<std::mutex> locker(m_mutex);
    return m_running == 0 && m_order.empty();
}

std::vector<std::function<void()>> PictureDecodeTurns::takeTurnsLocked()
{
    std::vector<std::function<void()>> starts;
    const int limit = qMax(1, threads(Lane::Heavy).maxThreadCount());
    while (m_running < limit && !m_order.empty()) {
        auto next = m_order.begin();
        for (auto it = m_order.begin(); it != m_order.end(); ++it) {
            // Strictly less, so the earliest source wins a tie. With A at 2 under way, B at 1 and
            // C at 1, B is taken.
            if (m_runningBySource.value(*it) < m_runningBySource.value(*next))
                next = it;
        }
        const QString source = *next;
        m_order.erase(next);
        std::deque<std::function<void()>>& waiting = m_waiting[source];
        starts.push_back(std::move(waiting.front()));
        waiting.pop_front();
        // A source with more waiting goes to the back, behind the others with equal counts.
        if (waiting.empty())
            m_waiting.remove(source);
        else
            m_order.push_back(source);
        ++m_running;
        ++m_runningBySource[source];
    }
    return starts;
}

bool PictureDecodeTurns::waitForDone(int msecs)
{
    QElapsedTimer clock;
    clock.start();
    // A quick thread hands its decode to a heavy one: wait until all are idle at once.
    for (;;) {
        bool idle = true;
        for (Lane lane : { Lane::Quick, Lane::Heavy, Lane::Waiting }) {
            // What is left of the total time, so three lanes in a row cannot each use up the full
            // msecs.
            const int left = msecs < 0 ? -1 : int(qMax<qint64>(0, msecs - clock.elapsed()));
            if (threads(lane).activeThreadCount() > 0 && !threads(lane).waitForDone(left))
                return false;
        }
        // A second look is needed because a lane found idle above may have been given work while a
        // later one was waited for.
        for (Lane lane : { Lane::Quick, Lane::Heavy, Lane::Waiting })
            idle = idle && threads(lane).activeThreadCount() == 0;
        if (idle && PictureDecodeBudget::shared().waiting() == 0 && shared().idle())
            return true;
        if (msecs >= 0 && clock.elapsed() >= msecs)
            return false;
        QThread::msleep(5);
    }
}
