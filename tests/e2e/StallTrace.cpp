#include "StallTrace.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QHash>
#include <QThread>

#include <algorithm>
#include <ctime>
#include <tuple>
#include <utility>

#include <sys/resource.h>

namespace {

constexpr size_t kRing = 1 << 16;

qint64 threadCpu()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Voluntary and involuntary context switches of the calling thread.
std::pair<long, long> switches()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return { usage.ru_nvcsw, usage.ru_nivcsw };
}

// The calling thread's time on a run queue, waiting for a processor.
qint64 runQueueWait()
{
    QFile file(QStringLiteral("/proc/thread-self/schedstat"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = file.readAll().split(' ');
    return fields.size() >= 2 ? fields.at(1).trimmed().toLongLong() : -1;
}

} // namespace

StallTrace* StallTrace::fromEnvironment(const QElapsedTimer& clock)
{
    const QString path = qEnvironmentVariable("QUORVEL_STALL_TRACE");
    if (path.isEmpty())
        return nullptr;
    return new StallTrace(clock, path);
}

StallTrace::StallTrace(const QElapsedTimer& clock, const QString& path)
    : m_clock(clock)
    , m_path(path)
    , m_ring(kRing)
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool StallTrace::eventFilter(QObject* watched, QEvent* event)
{
    if (QThread::currentThread() != thread())
        return false;
    Note& note = m_ring[m_next];
    note.at = m_clock.nsecsElapsed();
    note.cpu = threadCpu();
    std::tie(note.waits, note.preempted) = switches();
    note.className = watched->metaObject()->className();
    note.name = watched->objectName();
    note.type = event->type();
    m_next = (m_next + 1) % kRing;
    m_count = std::min(m_count + 1, kRing);
    return false;
}

void StallTrace::tick()
{
    m_queuedAtTick = runQueueWait();
}

void StallTrace::longest(qint64 from, qint64 to)
{
    m_kept.clear();
    m_from = from;
    m_to = to;
    m_cpuTo = threadCpu();
    std::tie(m_waitsTo, m_preemptedTo) = switches();
    const qint64 queued = runQueueWait();
    m_queued = queued >= 0 && m_queuedAtTick >= 0 ? queued - m_queuedAtTick : -1;
    m_cpuFrom = -1;
    // Oldest first: walk the ring from its oldest note.
    const size_t start = (m_next + kRing - m_count) % kRing;
    for (size_t i = 0; i < m_count; ++i) {
        const Note& note = m_ring[(start + i) % kRing];
        if (note.at < from) {
            m_cpuFrom = note.cpu;
            continue;
        }
        if (note.at <= to)
            m_kept.push_back(note);
    }
}

void StallTrace::write() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QString out = QStringLiteral("stall %1 ms from %2 ms, GUI thread processor %3 ms, waiting for a processor %4 "
                                 "ms, %5 events\n")
                      .arg((m_to - m_from) / 1e6, 0, 'f', 1)
                      .arg(m_from / 1e6, 0, 'f', 1)
                      .arg(m_cpuFrom < 0 ? -1.0 : (m_cpuTo - m_cpuFrom) / 1e6, 0, 'f', 1)
                      .arg(m_queued / 1e6, 0, 'f', 1)
                      .arg(m_kept.size());
    struct Sum
    {
        qint64 wall = 0;
        qint64 cpu = 0;
        int count = 0;
    };
    QHash<QString, Sum> sums;
    for (size_t i = 0; i < m_kept.size(); ++i) {
        const Note& note = m_kept[i];
        const qint64 endAt = i + 1 < m_kept.size() ? m_kept[i + 1].at : m_to;
        const qint64 endCpu = i + 1 < m_kept.size() ? m_kept[i + 1].cpu : m_cpuTo;
        const long endWaits = i + 1 < m_kept.size() ? m_kept[i + 1].waits : m_waitsTo;
        const long endPreempted = i + 1 < m_kept.size() ? m_kept[i + 1].preempted : m_preemptedTo;
        const QString what = QStringLiteral("%1(%2) type %3").arg(QLatin1String(note.className), note.name).arg(note.type);
        Sum& sum = sums[what];
        sum.wall += endAt - note.at;
        sum.cpu += endCpu - note.cpu;
        ++sum.count;
        if (endAt - note.at >= 1000000)
            out += QStringLiteral("  at %1 ms: %2 took %3 ms wall, %4 ms processor, %5 waits, %6 times preempted\n")
                       .arg((note.at - m_from) / 1e6, 0, 'f', 1)
                       .arg(what)
                       .arg((endAt - note.at) / 1e6, 0, 'f', 1)
                       .arg((endCpu - note.cpu) / 1e6, 0, 'f', 1)
                       .arg(endWaits - note.waits)
                       .arg(endPreempted - note.preempted);
    }
    QList<QPair<qint64, QString>> byWall;
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        byWall.append({ it.value().wall, it.key() });
    std::sort(byWall.begin(), byWall.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    out += QStringLiteral("by receiver and type:\n");
    for (const auto& [wall, what] : byWall) {
        const Sum& sum = sums[what];
        out += QStringLiteral("  %1 ms wall, %2 ms processor, %3x %4\n")
                   .arg(wall / 1e6, 0, 'f', 1)
                   .arg(sum.cpu / 1e6, 0, 'f', 1)
                   .arg(sum.count)
                   .arg(what);
    }
    file.write(out.toUtf8());
}
