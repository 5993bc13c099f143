#pragma once

// How often the process's pool threads woke: the sum of their voluntary
// context switches, read from /proc. Over a quiet stretch it tells a thread
// that sleeps until it has work from one that polls.
#include <QByteArray>
#include <QDir>
#include <QFile>

inline qint64 pooledWakeUps()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    qint64 sum = 0;
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "Thread (pooled)")
            continue;
        QFile status(tasks.filePath(tid + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:"))
                sum += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    return sum;
}
