#pragma once

// What the tests of a dropped stream share: the account's client reached from
// outside, its socket closed under it, the room presences bob sees, the
// events the context raises and the rooms' history bob's lines go to.
#include "HVClient.h"
#include "HVEventMessage.h"
#include "HVImAccount.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "IContextService.h"
#include "IRoomHistorySource.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QStringList>
#include <QtTest>

#include <gloox/presence.h>
#include <gloox/presencehandler.h>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <functional>

inline IContextService* ctx()
{
    return HVPlatform::instance()->getContextService();
}

// Reaches the account's client through a member pointer: the account is no
// AccountAccess, so a cast to one would be undefined.
class AccountAccess : public HVImAccount
{
public:
    static HVClient* client(HVImAccount* account) { return (account->*&AccountAccess::getClient)(); }
    static void send(HVImAccount* account, const HVMessage& line, bool group)
    {
        (account->*&AccountAccess::sendMessage)(line, group);
    }
};

// Closes the account's socket under the stream, as a network that goes away
// does; check QTest::currentTestFailed() after.
inline void cutStream(HVImAccount* account)
{
    HVClient* client = AccountAccess::client(account);
    QVERIFY(client);
    const int socket = client->socketDescriptor();
    QVERIFY(socket >= 0);
    QCOMPARE(::shutdown(socket, SHUT_RDWR), 0);
}

// The room presences bob sees: "room/nick" with "+" (in) or "-" (out), in
// order.
class RoomPresences final : public gloox::PresenceHandler
{
public:
    void handlePresence(const gloox::Presence& presence) override
    {
        const QString who = QString::fromStdString(presence.from().username() + "/" + presence.from().resource());
        QMutexLocker lock(&m_mutex);
        m_seen << (presence.subtype() == gloox::Presence::Unavailable ? QLatin1Char('-') : QLatin1Char('+')) + who;
    }
    int count(const QString& entry) const
    {
        QMutexLocker lock(&m_mutex);
        return m_seen.count(entry);
    }

private:
    mutable QMutex m_mutex;
    QStringList m_seen;
};

// How often the context raised each event, counted on the raising thread.
class EventCounter : public QObject
{
    Q_OBJECT
public:
    int count(uint type) const
    {
        QMutexLocker lock(&m_mutex);
        return m_counts.value(type);
    }
public slots:
    void onEvent(uint type, HVEventMessage)
    {
        QMutexLocker lock(&m_mutex);
        ++m_counts[type];
    }

private:
    mutable QMutex m_mutex;
    QHash<uint, int> m_counts;
};

// A room's history as the service keeps it, fed with what bob posted.
class PostedHistory final : public IRoomHistorySource
{
public:
    void add(const QString& room, const QString& key, const QString& text)
    {
        QMutexLocker lock(&m_mutex);
        // A millisecond apart, in the order posted.
        m_last = std::max(m_last + 1, QDateTime::currentMSecsSinceEpoch());
        m_lines[room].append({ QStringLiteral("bob"), m_last, key + QLatin1Char('|') + text, {}, {} });
    }
    // How often a room's history was asked.
    std::atomic_int asks { 0 };
    // Called with the room on each ask, before it is answered.
    void watch(std::function<void(const QString&)> asked)
    {
        QMutexLocker lock(&m_mutex);
        m_asked = std::move(asked);
    }
    bool NewestLines(const QString& roomId, int count, QList<RoomHistoryLine>* into) override
    {
        asked(roomId);
        QMutexLocker lock(&m_mutex);
        const QList<RoomHistoryLine>& lines = m_lines[roomId];
        *into += lines.mid(std::max(0, int(lines.size()) - count));
        return true;
    }
    bool LinesAfter(const QString& roomId, qint64 after, int count, QList<RoomHistoryLine>* into) override
    {
        asked(roomId);
        QMutexLocker lock(&m_mutex);
        for (const RoomHistoryLine& line : qAsConst(m_lines[roomId])) {
            if (line.time > after && count-- > 0)
                into->append(line);
        }
        return true;
    }

private:
    void asked(const QString& roomId)
    {
        ++asks;
        std::function<void(const QString&)> watcher;
        {
            QMutexLocker lock(&m_mutex);
            watcher = m_asked;
        }
        if (watcher)
            watcher(roomId);
    }

    QMutex m_mutex;
    std::function<void(const QString&)> m_asked;
    QHash<QString, QList<RoomHistoryLine>> m_lines;
    qint64 m_last = 0;
};
