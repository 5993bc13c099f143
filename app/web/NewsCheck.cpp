#include "NewsCheck.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

std::atomic<int> g_running { 0 };

// Through the application's event queue onto the GUI thread. Out of line, so
// that the thread checker's list of Qt's hand-overs can name it: that queue's
// lock is invisible to the checker.
Q_NEVER_INLINE void postToGuiThread(std::function<void()> call)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
}

// The repeating check lives as long as its page: a pool of its own, so the
// global pool's short tasks and the waits for them at exit never wait for it.
QThreadPool& repeatingChecks()
{
    static QThreadPool* pool = new QThreadPool;
    return *pool;
}

} // namespace

// Shared by the owner and its pool tasks. Standard locks, not Qt's: the
// thread checker sees them.
struct NewsCheck::State
{
    Look look;
    std::chrono::milliseconds interval;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopped = false;

    bool isStopped()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return stopped;
    }

    // Waits one interval; false when stopped meanwhile.
    bool waitInterval()
    {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait_for(lock, interval, [this] { return stopped; });
        return !stopped;
    }

    // One look; its result goes to the GUI thread and runs there unless the
    // check was stopped first (stop() runs on the GUI thread too).
    static void lookOnce(const std::shared_ptr<State>& state)
    {
        std::function<void()> found = state->look();
        if (!found || state->isStopped())
            return;
        postToGuiThread([state, found = std::move(found)] {
            if (!state->isStopped())
                found();
        });
    }
};

NewsCheck::NewsCheck(Look look, int intervalMs)
    : m_state(std::make_shared<State>())
{
    m_state->look = std::move(look);
    m_state->interval = std::chrono::milliseconds(intervalMs);
}

NewsCheck::~NewsCheck()
{
    stop();
}

void NewsCheck::start()
{
    if (m_repeating)
        return;
    m_repeating = true;
    ++g_running;
    const std::shared_ptr<State> state = m_state;
    repeatingChecks().start([state] {
        while (!state->isStopped()) {
            State::lookOnce(state);
            if (!state->waitInterval())
                break;
        }
        --g_running;
    });
}

void NewsCheck::lookOnce()
{
    const std::shared_ptr<State> state = m_state;
    QThreadPool::globalInstance()->start([state] {
        if (!state->isStopped())
            State::lookOnce(state);
    });
}

void NewsCheck::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->stopped = true;
    }
    m_state->wake.notify_all();
}

int NewsCheck::running()
{
    return g_running.load();
}
