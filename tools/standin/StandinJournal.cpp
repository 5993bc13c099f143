/*
 * Serves a room's entries from memory after first taking in whatever the file has gained, all
 * under one mutex. A file that is missing or can't be opened leaves the earlier entries in place.
 */
#include "StandinJournal.h"

#include <QFile>
#include <QJsonDocument>
#include <QMutexLocker>

StandinJournal::StandinJournal(QString path)
    : m_path(std::move(path))
{
}

QList<QJsonObject> StandinJournal::entries(const QString& room) const
{
    QMutexLocker locker(&m_mutex);
    catchUp();
    return m_byRoom.value(room);
}

QStringList StandinJournal::rooms() const
{
    QMutexLocker locker(&m_mutex);
    catchUp();
    return m_byRoom.keys();
}

void StandinJournal::catchUp() const
{
    if (m_path.isEmpty())
        return;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    if (file.size() < m_readTo) {
        // Started over under the same name: read it all again.
        m_readTo = 0;
        m_byRoom.clear();
    }
    if (file.size() == m_readTo || !file.seek(m_readTo))
        return;
    const QByteArray appended = file.readAll();
    // A line still being written is taken in once its end is there.
    const int end = appended.lastIndexOf('\n') + 1;
    int from = 0;
    while (from < end) {
        const int newline = appended.indexOf('\n', from);
        const QJsonObject entry = QJsonDocument::fromJson(appended.mid(from, newline - from)).object();
        const QString room = entry.value(QStringLiteral("room")).toString();
        if (!room.isEmpty())
            m_byRoom[room] << entry;
        from = newline + 1;
    }
    // Counts whole lines only, so a half-written tail is read again next time. Lines that aren't
    // JSON or name no room are counted too, though nothing is kept of them.
    m_readTo += end;
}
