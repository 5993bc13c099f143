#include "HVHeldRoomLines.h"

#include <QMutexLocker>

#include <algorithm>
#include <utility>

namespace {

// What the lines held while occupant lists are awaited may take, all rooms
// together: a returning user's offline store can hand over thousands of lines
// of one room before its join is answered. A line beyond it goes out at once
// under the room address.
constexpr qint64 kMaxHeldBytes = 32 * 1024 * 1024;
// A held line's record beside its two texts.
constexpr qint64 kHeldLineBytes = 512;

} // namespace

bool HVHeldRoomLines::hold(const QString& roomId, HVMessage line, const QString& nick, const QString& body,
                           bool history)
{
    const qint64 bytes = kHeldLineBytes + 2 * (body.size() + nick.size());
    QMutexLocker lock(&m_mutex);
    if (m_bytes + bytes > kMaxHeldBytes) {
        m_spilled.insert(roomId);
        return false;
    }
    m_bytes += bytes;
    m_lines[roomId].append({ std::move(line), nick, body, history, bytes });
    return true;
}

QList<HVHeldRoomLines::Line> HVHeldRoomLines::release(const QString& roomId)
{
    QMutexLocker lock(&m_mutex);
    const QList<Line> lines = m_lines.take(roomId);
    const auto repeats = m_repeats.find(roomId);
    for (const Line& held : lines) {
        m_bytes -= held.bytes;
        if (repeats != m_repeats.end() && static_cast<qint64>(held.line.getTime()) >= repeats->sinceMs)
            repeats->lines.insert({ held.nick, held.body });
    }
    return lines;
}

QStringList HVHeldRoomLines::rooms() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines.keys();
}

qint64 HVHeldRoomLines::newest(const QString& roomId) const
{
    QMutexLocker lock(&m_mutex);
    qint64 newest = 0;
    for (const Line& held : m_lines.value(roomId))
        newest = std::max<qint64>(newest, static_cast<qint64>(held.line.getTime()));
    return newest;
}

bool HVHeldRoomLines::spilled(const QString& roomId) const
{
    QMutexLocker lock(&m_mutex);
    return m_spilled.contains(roomId);
}

void HVHeldRoomLines::askedSince(const QString& roomId, qint64 sinceMs)
{
    QMutexLocker lock(&m_mutex);
    m_repeats.remove(roomId);
    if (sinceMs > 0)
        m_repeats[roomId].sinceMs = sinceMs;
}

bool HVHeldRoomLines::takeRepeat(const QString& roomId, const QString& nick, const QString& body)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_repeats.find(roomId);
    return it != m_repeats.end() && it->lines.remove({ nick, body });
}

void HVHeldRoomLines::historyEnded(const QString& roomId)
{
    QMutexLocker lock(&m_mutex);
    if (!m_repeats.isEmpty())
        m_repeats.remove(roomId);
}

void HVHeldRoomLines::clearRepeats()
{
    QMutexLocker lock(&m_mutex);
    m_repeats.clear();
}
