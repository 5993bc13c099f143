#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <mutex>

// The memory that decodes of pictures from outside may hold at once, counted
// in bytes before each decode starts: however many threads decode avatars,
// previews and the viewer's picture together, their buffers stay within one
// budget. A decode waits its turn (first come, first served) until its bytes
// fit; one that asks for more than the whole budget is never let in.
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
        Lease(PictureDecodeBudget& budget, qint64 bytes);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        // False when the bytes exceed the whole budget: nothing is held.
        bool granted() const { return m_granted; }

    private:
        PictureDecodeBudget& m_budget;
        qint64 m_bytes;
        bool m_granted;
    };

    qint64 totalBytes() const { return m_total; }
    qint64 bytesInUse() const;
    // Decodes waiting for their bytes.
    int waiting() const;
    // The most ever held at once.
    qint64 peakBytes() const;

private:
    bool acquire(qint64 bytes);
    void release(qint64 bytes);

    const qint64 m_total;
    // The standard ones, which the thread checker sees (it cannot see Qt's).
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    qint64 m_inUse = 0;
    qint64 m_peak = 0;
    int m_waiting = 0;
    quint64 m_nextTicket = 0;
    quint64 m_serving = 0;
};
