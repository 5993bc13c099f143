#include "PictureDecodeBudget.h"


PictureDecodeBudget::PictureDecodeBudget(qint64 totalBytes)
    : m_total(totalBytes)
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
    return m_waiting;
}

qint64 PictureDecodeBudget::peakBytes() const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_peak;
}

bool PictureDecodeBudget::acquire(qint64 bytes)
{
    if (bytes < 0 || bytes > m_total)
        return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    // In turn: a large decode is not passed for ever by small ones.
    const quint64 ticket = m_nextTicket++;
    ++m_waiting;
    m_changed.wait(lock, [&] { return ticket == m_serving && m_inUse + bytes <= m_total; });
    --m_waiting;
    m_inUse += bytes;
    m_peak = qMax(m_peak, m_inUse);
    ++m_serving;
    m_changed.notify_all();
    return true;
}

void PictureDecodeBudget::release(qint64 bytes)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_inUse -= bytes;
    m_changed.notify_all();
}

PictureDecodeBudget::Lease::Lease(PictureDecodeBudget& budget, qint64 bytes)
    : m_budget(budget)
    , m_bytes(bytes)
    , m_granted(budget.acquire(bytes))
{
}

PictureDecodeBudget::Lease::~Lease()
{
    if (m_granted)
        m_budget.release(m_bytes);
}
