/*
 * Test doubles for the business, storage, codec and IM service plugin interfaces, with a log of
 * platform events beside them. A test sets the replaceable functions and the stored data, lets the
 * platform call in, and then reads counters, recorded calls and events. The event log and the list
 * of storage calls are guarded by mutexes and handed out as separate copies. The replaceable
 * functions and stored maps have no lock, so they must be set before other threads use them.
 */
#pragma once

#include "HVEventMessage.h"
#include "HVLoginInfo.h"
#include "HVMessage.h"
#include "HVSession.h"
#include "IBusiProcess.h"
#include "IDataPersitenceService.h"
#include "IHVCodec.h"
#include "IImAccountService.h"

#include <QMutex>
#include <QObject>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iterator>
#include <mutex>

// Records every platform event (type, id, text) in arrival order.
class EventLog : public QObject
{
    Q_OBJECT
public:
    struct Entry
    {
        uint type;
        QString id;
        QString text;
    };

    // A copy of its own: the list the raising threads append to is never
    // shared with a reader.
    QList<Entry> entries() const
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        QList<Entry> copy;
        for (const Entry& e : m_entries)
            copy << e;
        return copy;
    }
    QList<uint> types() const
    {
        QList<uint> out;
        // entries() takes the lock itself. The mutex is not recursive, so locking it here as well
        // would deadlock.
        for (const Entry& e : entries())
            out << e.type;
        return out;
    }
    int count(uint type) const { return types().count(type); }
    void clear()
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        m_entries.clear();
    }

public slots:
    // With a direct connection this runs on the thread that raises the event, hence the lock. The
    // log's order is the order in which callers obtain it.
    void onEvent(uint type, HVEventMessage message)
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        m_entries << Entry{type, message.getID(), message.getInfoString()};
    }

private:
    // A standard mutex: the thread checker sees it (Qt's own is outside its view).
    mutable std::mutex m_mutex;
    QList<Entry> m_entries;
};

class FakeBusiness : public IBusiProcess
{
public:
    // The defaults accept everything and do nothing, so a test replaces only the step it is about.
    // The string is passed by reference, so a replacement can also supply the text that goes back
    // to the caller.
    std::function<bool(QString&)> login = [](QString&) { return true; };
    std::function<bool(QString&)> loadConfig = [](QString&) { return true; };
    std::function<bool(QString&)> initBusiness = [](QString&) { return true; };
    std::function<bool(HVMessage*)> filter = [](HVMessage*) { return true; };
    std::function<void(HVMessage*)> messageAdded = [](HVMessage*) {};
    std::function<void(HVSession*)> sessionAdded = [](HVSession*) {};
    std::atomic_int loginCalls{0};
    std::atomic_int configCalls{0};
    std::atomic_int defineListsCalls{0};
    std::atomic_int sessionsLoadedCalls{0};

    bool Login(QString& error) override
    {
        // Counted before the function runs, so a call that fails or is still blocked already
        // shows.
        ++loginCalls;
        return login(error);
    }
    bool LoadAppConfig(QString& text) override
    {
        ++configCalls;
        return loadConfig(text);
    }
    bool InitBusiness(QString& text) override { return initBusiness(text); }
    void DefineLists() override { ++defineListsCalls; }
    void ReservedHook1() override {}
    void ReservedHook2() override {}
    void OnSessionAdded(HVSession* session) override { sessionAdded(session); }
    void OnSessionsLoaded(QMap<QString, HVSession>) override { ++sessionsLoadedCalls; }
    bool FilterMessage(HVMessage* message) override { return filter(message); }
    void OnMessageAdded(HVMessage* message) override { messageAdded(message); }
    bool FilterNotifyMessage(HVMessage*) override { return true; }
    void ReservedHook3() override {}
};

class FakePersistence : public IDataPersitenceService
{
public:
    QMap<QString, HVSession> storedSessions;
    // The outer key is the session id, the inner one the message id. SaveMessage only logs and
    // adds nothing here, so loads return just what the test stored.
    QMap<QString, QMap<QString, HVMessage>> storedMessages;
    bool databaseExisting = true;

    void SaveLoginInfo(HVLoginInfo* info) override { log(QStringLiteral("login:") + info->getID()); }
    QMap<QString, HVLoginInfo> LoadLoginInfos(QStringList) override { return {}; }
    void SaveSession(HVSession* session) override
    {
        // One save leaves two records, with and without the getInc() value, so a test can count
        // exact states or saves of a session. Totals over calls() must allow for this.
        log(QStringLiteral("session:%1:%2").arg(session->getID()).arg(session->getInc()));
        log(QStringLiteral("session:") + session->getID());
    }
    QMap<QString, HVSession> LoadSessions() override
    {
        log(QStringLiteral("loadSessions"));
        return storedSessions;
    }
    bool IsDatabaseExisting() override { return databaseExisting; }
    void DeleteSession(HVSession* session) override { log(QStringLiteral("delete:") + session->getID()); }
    // Runs at each message saved, before it is recorded.
    std::function<void(HVMessage*)> onSaveMessage;
    void SaveMessage(HVMessage* message) override
    {
        // The hook runs before log() takes the mutex, so it may block or look at calls() itself.
        if (onSaveMessage)
            onSaveMessage(message);
        log(QStringLiteral("message:") + message->getID());
    }
    QMap<QString, HVMessage> LoadMessages(QString sessionId, int limit) override
    {
        log(QStringLiteral("loadMessages:%1:%2").arg(sessionId).arg(limit));
        QMap<QString, HVMessage> messages = storedMessages.value(sessionId);
        // Entries are dropped from the end, so the smallest ids remain: a, b and c with limit 2
        // leave a and b. A limit of 0 or less returns everything.
        while (limit > 0 && messages.size() > limit)
            messages.erase(std::prev(messages.end()));
        return messages;
    }
    bool HasMessage(const QString& sessionId, const QString& id) override
    {
        log(QStringLiteral("has:%1:%2").arg(sessionId, id));
        return storedMessages.value(sessionId).contains(id);
    }
    bool StoresOnlyMessages(const QString& sessionId, const QSet<QString>& ids) override
    {
        log(QStringLiteral("only:") + sessionId);
        const QList<QString> stored = storedMessages.value(sessionId).keys();
        // True for a session with nothing stored; ids may also contain more than is stored.
        return std::all_of(stored.cbegin(), stored.cend(), [&](const QString& id) { return ids.contains(id); });
    }

    QStringList calls() const
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        // Copied one by one to get a separate list, since a plain QStringList copy would share its
        // data with the one still being appended to.
        QStringList copy;
        for (const QString& call : m_calls)
            copy << call;
        return copy;
    }
    int count(const QString& call) const { return calls().count(call); }

private:
    // Takes the mutex itself, so it must not be called with the lock held.
    void log(const QString& call)
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        m_calls << call;
    }
    mutable std::mutex m_mutex;
    QStringList m_calls;
};

class FakeCodec : public IHVCodec
{
public:
    QString Encode(HVMessage message) override { return message.getBody(); }
    // A body "<id>|<text>" (a room's history) also gives the message its id.
    void Decode(HVMessage& message, QString body) override
    {
        // "7|hi" gives the id 7, while the body keeps the whole "7|hi". Without a bar the id is
        // left alone.
        if (body.contains(QLatin1Char('|')))
            message.setID(body.section(QLatin1Char('|'), 0, 0));
        message.setBody(body);
    }
    void DecodePubSub(HVMessage& notice, QHash<QString, QVariant> item) override
    {
        // Blanks around seq are cut off, so " 12 " becomes the id 12.
        notice.setID(item.value(QStringLiteral("seq")).toString().trimmed());
        notice.setBody(item.value(QStringLiteral("content")).toString());
    }
};

class FakeImService : public IImAccountService
{
public:
    // Shared by all instances and not reset here, so a test has to compare against the count it
    // started from.
    static inline std::atomic_int destroyed{0};
    ~FakeImService() override { ++destroyed; }
    std::function<void(const QString&)> onQuit = [](const QString&) {};
    QStringList quits;
    QString userId;
    QString password;
    std::atomic_int initCalls{0};

    QString RequestUniqueRoomName() override { return {}; }
    void SendIMMessage(const QString&, HVMessage) override {}
    void CreateSession(const HVSession&) override {}
    void GetRoomMembers(const HVSession&) override {}
    void JoinRoom(const QString&) override {}
    void AddMembers(const QString&, const QString&) override {}
    void ModifyMembers(const QString&) override {}
    void RemoveMembers(const QString&, const QString&) override {}
    void QuitRoom(const QString& roomId) override
    {
        // Recorded before the callback, which therefore already finds the room in quits.
        quits << roomId;
        onQuit(roomId);
    }
    void TransferRoom(const QString&, const QString&) override {}
    bool IsActive() override { return initCalls > 0; }
    void Initalize(const QString& id, const QString& pwd) override
    {
        userId = id;
        password = pwd;
        // Raised last, so once IsActive() turns true the id and password are in place. Nothing
        // lowers it again.
        ++initCalls;
    }
};
