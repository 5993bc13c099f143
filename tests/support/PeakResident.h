#pragma once
// The process's peak resident size, for tests that bound what a decode holds.
#include <QByteArray>
#include <QFile>
#include <QtGlobal>

// In bytes (VmHWM), after `reset` starts it again from the current size;
// -1 where /proc cannot tell.
inline qint64 peakResidentBytes(bool reset = false)
{
    if (reset) {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
    }
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}
