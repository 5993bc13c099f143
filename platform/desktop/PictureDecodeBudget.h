#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

// The memory that decodes of pictures from outside may hold at once, counted
// in bytes before each decode starts: however many threads decode avatars,
// previews and the viewer's picture together, their buffers stay within one
// budget. Large decodes wait their turn (first come, first served) until
// their bytes fit; a small one (an avatar) never waits behind them: a slice of
// the budget stays free for small decodes, and while a large one waits small
// ones hold no more than that slice, so neither kind waits for ever. One that
// asks for more than the whole budget is never let in.
class PictureDecodeBudget final
{
public:
    // What all decodes of outside pictures hold at most at once.
    static constexpr qint64 kSharedBytes = 256LL * 1024 * 1024;

    explicit PictureDecodeBudget(qint64 totalBytes);
    PictureDecodeBudget(const PictureDecodeBudget&) = delete;
    PictureDecodeBudget& operator=(const PictureDecodeBudget&) = delete;

    // The one budget of the process.
    static PictureDecodeBudget& shared();

    // Holds bytes of the budget for as long as it lives.
    class Lease
    {
    public:
        // Waits until the bytes are held.
        Lease(PictureDecodeBudget& budget, qint64 bytes);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        // False when the bytes exceed the whole budget: nothing is held.
        bool granted() const { return m_granted; }
        qint64 bytes() const { return m_bytes; }

    private:
        friend class PictureDecodeBudget;
        struct Held
        {
        };
        Lease(PictureDecodeBudget& budget, qint64 bytes, Held);

        PictureDecodeBudget& m_budget;
        qint64 m_bytes;
        bool m_granted;
    };

    // Calls `start` with the lease once the bytes are held, without holding a
    // thread meanwhile: at once on this thread when they fit now, otherwise on
    // the thread whose release made room (so `start` should only hand the
    // work on). False, and `start` never called, when the bytes exceed the
    // whole budget.
    bool whenGranted(qint64 bytes, std::function<void(std::shared_ptr<Lease>)> start);

    // Decodes of at most this many bytes are small: they pass large ones.
    qint64 smallBytes() const { return m_total / 64; }
    qint64 totalBytes() const { return m_total; }
    qint64 bytesInUse() const;
    // Decodes waiting for their bytes.
    int waiting() const;
    // The most ever held at once.
    qint64 peakBytes() const;

private:
    struct Waiter
    {
        qint64 bytes = 0;
        bool small = false;
        bool granted = false;
        // Empty for a thread that waits in Lease's constructor.
        std::function<void(std::shared_ptr<Lease>)> start;
    };
    using Starts = std::list<std::function<void()>>;

    bool acquire(qint64 bytes);
    void release(qint64 bytes);
    // Lets in whoever fits now, in turn; returns the calls to make once the
    // lock is let go.
    Starts grantLocked();
    bool fitsLocked(const Waiter& waiter, const Waiter* firstLarge) const;
    static void run(Starts& starts);

    const qint64 m_total;
    // Kept free of large decodes for the small ones.
    const qint64 m_reserve;
    // The standard ones, which the thread checker sees (it cannot see Qt's).
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::list<Waiter> m_queue;
    qint64 m_inUse = 0;
    qint64 m_smallInUse = 0;
    qint64 m_peak = 0;
};
