#pragma once

#include <functional>
#include <memory>

// A check for news that runs on a pool thread: one look at once, then one
// every interval until stopped (or a single look). The look only fetches;
// what it hands back runs on the GUI thread, and only while the check has
// not been stopped, so a late answer never reaches an owner that is gone.
// Stopping ends the wait between looks at once.
class NewsCheck
{
public:
    // One look on the pool thread: the work for the GUI thread, or nothing.
    using Look = std::function<std::function<void()>()>;

    explicit NewsCheck(Look look, int intervalMs = 60 * 1000);
    // Stops every look started here.
    ~NewsCheck();
    NewsCheck(const NewsCheck&) = delete;
    NewsCheck& operator=(const NewsCheck&) = delete;

    // Starts the repeating looks; once only, later calls do nothing.
    void start();
    // One look of its own, stopped with the others.
    void lookOnce();
    void stop();

    bool isRepeating() const { return m_repeating; }
    // Repeating checks still running in the process.
    static int running();

private:
    struct State;
    std::shared_ptr<State> m_state;
    bool m_repeating = false;
};
