/*
 * Grants byte counts out of a fixed total under one mutex. A request joins m_queue, either from a
 * blocked thread in acquire() or as a callback from whenGranted(), and grantLocked() then walks
 * the queue and admits what fits. A Lease returns its bytes in its destructor through release(),
 * which walks the queue again for those still waiting. Callbacks are collected while the mutex is
 * held and run after it is let go, since they may come back into the budget.
 */
#include "PictureDecodeBudget.h"

PictureDecodeBudget::PictureDecodeBudget(qint64 totalBytes)
    : m_total(totalBytes)
    , m_reserve(totalBytes / 16)
{
}

PictureDecodeBudget& PictureDecodeBudget::shared()
{
    static PictureDecodeBudget budget(kSharedBytes);
    return budget;
}

qint64 PictureDecodeBudget::bytesInUse() const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_inUse;
}

int PictureDecodeBudget::waiting() const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    int count = 0;
    for (const Waiter& waiter : m_queue)
        count += waiter.granted ? 0 : 1;
    return count;
}

qint64 PictureDecodeBudget::peakBytes() const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_peak;
}

bool PictureDecodeBudget::fitsLocked(const Waiter& waiter, const Waiter* firstLarge) const
{
    if (m_inUse + waiter.bytes > m_total)
        return false;
    // With a total of 256 MiB the reserve is 16 MiB, so large requests together stay within 240
    // MiB. One of 250 MiB still gets in when no other large one holds bytes.
    const qint64 largeInUse = m_inUse - m_smallInUse;
    if (!waiter.small) {
        // One larger than all but the slice gets in alone among large ones.
        return largeInUse + waiter.bytes <= m_total - m_reserve || largeInUse == 0;
    }
    if (!firstLarge)
        return true;
    // A large one waits: small ones leave it room to get in.
    const qint64 smallCap = qMin(m_reserve, m_total - firstLarge->bytes);
    // A waiting request of 250 MiB leaves 6 MiB, so the cap drops from 16 to 6 MiB. Otherwise a
    // steady flow of small requests could keep it out.
    return m_smallInUse + waiter.bytes <= smallCap;
}

PictureDecodeBudget::Starts PictureDecodeBudget::grantLocked()
{
    Starts starts;
    bool woke = false;
    const Waiter* firstLarge = nullptr;
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        // Already counted in m_inUse; its thread has not yet woken to erase the entry.
        if (it->granted) {
            ++it;
            continue;
        }
        if (!it->small && firstLarge) {
            // Large ones in turn: none passes the first that waits.
            ++it;
            continue;
        }
        if (!fitsLocked(*it, firstLarge)) {
            if (!it->small)
                firstLarge = &*it;
            ++it;
            continue;
        }
        m_inUse += it->bytes;
        if (it->small)
            m_smallInUse += it->bytes;
        m_peak = qMax(m_peak, m_inUse);
        if (it->start) {
            // The Held constructor takes over bytes counted just above. The public one would call
            // acquire() and lock m_mutex a second time on this thread.
            auto lease = std::shared_ptr<Lease>(new Lease(*this, it->bytes, Lease::Held()));
            starts.push_back([start = std::move(it->start), lease] { start(lease); });
            it = m_queue.erase(it);
        } else {
            // Its thread takes it off the queue.
            it->granted = true;
            woke = true;
            ++it;
        }
    }
    if (woke)
        m_changed.notify_all();
    return starts;
}

void PictureDecodeBudget::run(Starts& starts)
{
    for (auto& start : starts)
        start();
}

bool PictureDecodeBudget::acquire(qint64 bytes)
{
    if (bytes < 0 || bytes > m_total)
        return false;
    Starts starts;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_queue.push_back(Waiter{bytes, bytes <= smallBytes(), false, {}});
        const auto self = std::prev(m_queue.end());
        starts = grantLocked();
        // The predicate may already hold, as grantLocked() can admit this very request before the
        // wait begins. List iterators stay valid while other entries come and go.
        m_changed.wait(lock, [&] { return self->granted; });
        m_queue.erase(self);
    }
    run(starts);
    return true;
}

bool PictureDecodeBudget::whenGranted(qint64 bytes, std::function<void(std::shared_ptr<Lease>)> start)
{
    if (bytes < 0 || bytes > m_total || !start)
        return false;
    Starts starts;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_queue.push_back(Waiter{bytes, bytes <= smallBytes(), false, std::move(start)});
        starts = grantLocked();
    }
    run(starts);
    return true;
}

void PictureDecodeBudget::release(qint64 bytes)
{
    Starts starts;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_inUse -= bytes;
        // Must be the same size test as on entry, or m_smallInUse would drift from what small
        // leases hold.
        if (bytes <= smallBytes())
            m_smallInUse -= bytes;
        starts = grantLocked();
    }
    run(starts);
}

PictureDecodeBudget::Lease::Lease(PictureDecodeBudget& budget, qint64 bytes)
    : m_budget(budget)
    , m_bytes(bytes)
    , m_granted(budget.acquire(bytes))
{
}

PictureDecodeBudget::Lease::Lease(PictureDecodeBudget& budget, qint64 bytes, Held)
    : m_budget(budget)
    , m_bytes(bytes)
    , m_granted(true)
{
}

PictureDecodeBudget::Lease::~Lease()
{
    if (m_granted)
        m_budget.release(m_bytes);
}
