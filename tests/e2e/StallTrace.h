#pragma once

// What the GUI thread handled during its longest stall: every event the
// application delivers on that thread is noted (when it began, the thread's
// processor time and context switches then, its receiver's class and name,
// its type); when the stall meter finds a new longest gap, the events that
// began within it are kept, with the time the thread waited for a processor
// meanwhile. A switch the thread asked for is a wait (a lock, the X server);
// one it did not is the scheduler giving its processor to another thread. Added to a file on request, so that the measured run pays only the
// notes. On only when QUORVEL_STALL_TRACE names the file.

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <vector>

class StallTrace final : public QObject
{
public:
    // Null unless the environment asks for a trace.
    static StallTrace* fromEnvironment(const QElapsedTimer& clock);

    // At each of the meter's ticks: where the next gap starts.
    void tick();
    // A new longest gap, from..to in nanoseconds on the clock.
    void longest(qint64 from, qint64 to);
    // The kept events, with the time each took until the next began.
    void write() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    StallTrace(const QElapsedTimer& clock, const QString& path);

    struct Note
    {
        qint64 at = 0; // nanoseconds on the clock
        qint64 cpu = 0; // the thread's processor nanoseconds
        long waits = 0; // switches the thread asked for
        long preempted = 0; // switches it did not
        const char* className = nullptr;
        QString name;
        int type = 0;
        int depth = 0;
    };
    const QElapsedTimer& m_clock;
    QString m_path;
    std::vector<Note> m_ring;
    size_t m_next = 0;
    size_t m_count = 0;
    std::vector<Note> m_kept;
    qint64 m_from = 0;
    qint64 m_to = 0;
    qint64 m_cpuFrom = 0;
    qint64 m_cpuTo = 0;
    long m_waitsTo = 0;
    long m_preemptedTo = 0;
    // Nanoseconds the thread spent ready to run but not running, at the
    // last tick and over the kept gap (-1 when the system does not say).
    qint64 m_queuedAtTick = -1;
    qint64 m_queued = -1;
};
