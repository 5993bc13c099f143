#pragma once

// Rooms of a real prosody run by the stand-in's room module, and the rooms'
// history as the service keeps it, for the programs that define
// XMPP_FIXTURE_DIR and STANDIN_MODULE_DIR.
#include "IRoomHistorySource.h"
#include "ProsodyServer.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QMutex>
#include <QVariant>

#include <algorithm>
#include <functional>

// Prosody with the stand-in's rooms read from roomsFile, the given fixture
// modules loaded, and the further global settings `more` (lines).
inline ProsodyServer::Options standinRoomOptions(const QString& roomsFile,
    const QStringList& fixtureModules = QStringList { "hvroom" }, const QString& more = QString())
{
    ProsodyServer::Options o;
    o.fixtureDir = QStringLiteral(XMPP_FIXTURE_DIR);
    o.fixtureModules = fixtureModules;
    o.pluginPaths = QStringList { QStringLiteral(STANDIN_MODULE_DIR) };
    o.mucModules = QStringList { "standinrooms" };
    o.extraGlobal = QStringLiteral("standin_rooms_file = \"%1\"\n%2").arg(roomsFile, more);
    return o;
}

// A room of the stand-in's rooms file.
inline QVariantMap standinRoom(const QString& id, const QStringList& members = QStringList { "alice", "bob" })
{
    return QVariantMap { { "id", id }, { "title", id }, { "members", members } };
}

// Writes the stand-in's rooms file at path: the rooms, and the users, whose
// ids count from 1 in the order given. False when it could not.
inline bool writeStandinRooms(
    const QString& path, const QVariantList& rooms, const QStringList& users = QStringList { "alice", "bob" })
{
    QVariantMap ids;
    for (int i = 0; i < users.size(); ++i)
        ids.insert(users.at(i), QVariantMap { { "id", i + 1 } });
    const QByteArray json = QJsonDocument::fromVariant(QVariantMap { { "rooms", rooms }, { "users", ids } }).toJson();
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(json) == json.size();
}

// A room's history as the service keeps it, fed with what bob posted:
// bodies "<key>|<text>", oldest first. Counts what it is asked.
class PostedHistory final : public IRoomHistorySource
{
public:
    // At `time` (milliseconds); by default a millisecond after the line
    // added last and no earlier than the clock, in the order posted.
    void add(const QString& room, const QString& key, const QString& text, qint64 time = -1)
    {
        QMutexLocker lock(&m_mutex);
        if (time < 0)
            time = std::max(m_last + 1, QDateTime::currentMSecsSinceEpoch());
        m_last = std::max(m_last, time);
        m_lines[room].append({ QStringLiteral("bob"), time, key + QLatin1Char('|') + text, {}, {} });
    }
    // Called with the room on each ask, before it is answered.
    void watch(std::function<void(const QString&)> asked)
    {
        QMutexLocker lock(&m_mutex);
        m_watcher = std::move(asked);
    }
    int asked() const
    {
        QMutexLocker lock(&m_mutex);
        return m_asked;
    }
    bool NewestLines(const QString& roomId, int count, QList<RoomHistoryLine>* into) override
    {
        ask(roomId);
        QMutexLocker lock(&m_mutex);
        const QList<RoomHistoryLine>& lines = m_lines[roomId];
        *into += lines.mid(std::max(0, int(lines.size()) - count));
        return true;
    }
    bool LinesAfter(const QString& roomId, qint64 after, int count, QList<RoomHistoryLine>* into) override
    {
        ask(roomId);
        QMutexLocker lock(&m_mutex);
        for (const RoomHistoryLine& line : qAsConst(m_lines[roomId])) {
            if (line.time > after && count-- > 0)
                into->append(line);
        }
        return true;
    }

private:
    void ask(const QString& roomId)
    {
        std::function<void(const QString&)> watcher;
        {
            QMutexLocker lock(&m_mutex);
            ++m_asked;
            watcher = m_watcher;
        }
        if (watcher)
            watcher(roomId);
    }

    mutable QMutex m_mutex;
    std::function<void(const QString&)> m_watcher;
    QHash<QString, QList<RoomHistoryLine>> m_lines;
    qint64 m_last = 0;
    int m_asked = 0;
};
