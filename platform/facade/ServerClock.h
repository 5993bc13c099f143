#pragma once

#include <QDateTime>
#include <QtGlobal>

// How far ahead of this computer's clock the chat server's dates may run.
// A line dated later was not dated by a server in step with this computer:
// taken, it would stand as its room's newest line for years.
namespace ServerClock {

constexpr qint64 kAhead = 24 * 3600 * 1000LL;

// The latest time (milliseconds since the epoch) a line the server dated
// may carry when this computer's clock reads `now`.
inline qint64 latest(qint64 now)
{
    return now + kAhead;
}

inline qint64 latest()
{
    return latest(QDateTime::currentMSecsSinceEpoch());
}

} // namespace ServerClock
