// What /proc tells of the processes a benchmark runs: their processor time,
// memory and children, the chat connections of this machine, and `perf
// record` on them.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

#include <signal.h>
#include <unistd.h>

// Kibibytes of resident memory of a process (VmRSS), 0 when gone.
inline qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Its peak resident memory so far (VmHWM).
inline qint64 peakKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// The process's children and theirs.
inline QList<qint64> descendants(qint64 pid)
{
    QList<qint64> found;
    QDirIterator tasks(QStringLiteral("/proc/%1/task").arg(pid), QDir::Dirs | QDir::NoDotAndDotDot);
    while (tasks.hasNext()) {
        QFile children(tasks.next() + QStringLiteral("/children"));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QString& child : QString::fromLatin1(children.readAll()).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            found << child.toLongLong();
            found += descendants(child.toLongLong());
        }
    }
    return found;
}

// Processor ticks (utime + stime) a process has used so far, all its threads.
inline qint64 processTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields.at(11).toLongLong() + fields.at(12).toLongLong() : 0;
}

// Processor ticks each of a process's threads has used so far, summed by
// the threads' names (the pooled ones share one).
inline QMap<QString, qint64> threadTicks(qint64 pid)
{
    QMap<QString, qint64> ticks;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const int open = line.indexOf('(');
        const int close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() > 12)
            ticks[QString::fromUtf8(line.mid(open + 1, close - open - 1))]
                += fields.at(11).toLongLong() + fields.at(12).toLongLong();
    }
    return ticks;
}

inline double seconds(qint64 ticks)
{
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// Whether a socket of this machine connects to port (on loopback, where
// only the one client under test reaches the stand-in's chat server).
inline bool connectingTo(quint16 port)
{
    for (const char* table : { "/proc/net/tcp", "/proc/net/tcp6" }) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // "sl local_address rem_address st ...", addresses as HEX:PORT.
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 4)
                continue;
            bool ok = false;
            const uint remote = fields.at(2).mid(fields.at(2).lastIndexOf(':') + 1).toUInt(&ok, 16);
            // ESTABLISHED or SYN_SENT.
            if (ok && remote == port && (fields.at(3) == "01" || fields.at(3) == "02"))
                return true;
        }
    }
    return false;
}

// The processes a first login keeps busy: the program, the stand-in and the
// chat server it runs.
inline QStringList busyProcesses(qint64 program, qint64 standin)
{
    QStringList pids { QString::number(program), QString::number(standin) };
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(standin));
    if (children.open(QIODevice::ReadOnly))
        pids += QString::fromLatin1(children.readAll()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return pids;
}

// Processor ticks the stand-in's processes have used so far.
inline qint64 busyTicks(qint64 standin)
{
    qint64 ticks = 0;
    for (const QString& pid : busyProcesses(0, standin).mid(1))
        ticks += processTicks(pid.toLongLong());
    return ticks;
}

// `perf record` on processes until stop(), with stacks read from the
// frames' unwind tables: the build keeps no frame pointers.
class Recorder
{
public:
    void start(const QString& file, const QStringList& pids)
    {
        if (file.isEmpty())
            return;
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process->setStandardOutputFile(QProcess::nullDevice());
        m_process->start(QStringLiteral("perf"),
            { QStringLiteral("record"), QStringLiteral("--call-graph"), QStringLiteral("dwarf,8192"), QStringLiteral("-F"),
                QStringLiteral("250"), QStringLiteral("-o"), file, QStringLiteral("-p"),
                pids.join(QLatin1Char(',')) });
        m_process->waitForStarted();
    }
    void stop()
    {
        if (!m_process)
            return;
        ::kill(pid_t(m_process->processId()), SIGINT);
        m_process->waitForFinished(30000);
        m_process.reset();
    }
    ~Recorder() { stop(); }

private:
    std::unique_ptr<QProcess> m_process;
};
