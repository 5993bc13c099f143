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

