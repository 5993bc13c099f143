#pragma once

#include <gloox/connectionlistener.h>
#include <gloox/gloox.h>
#include <gloox/eventhandler.h>
#include <gloox/loghandler.h>

#include <QFuture>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>

class HVClient;
class HVContextEvent;
class HVMessage;
class HVMessageManager;
class HVMessageSessionManager;
class HVRoomManager;
class HVSession;
class HVUser;
namespace gloox {
class VCardHandler;
class VCardManager;
}

// The one XMPP client of the logged-in user. The connection thread (a task of
// the account's own thread pool) runs the stream and every library callback; it
// waits on the stream's socket and on a wake-up descriptor, so work queued
// for it (every send) runs at once. A heartbeat task pings the server and
// closes a dead stream; after a lost stream the connection thread tries again
// after the reconnect delay, resuming the session while the server still
// holds it and binding a fresh one otherwise. The connection state leaves as
// platform events 7 (first connection), 8 (connected again), 9 (lost, or a
// server refused for offering no TLS or no SASL login) and 10 (signed in
// elsewhere).
class HVImAccount : public QObject,
                    public gloox::ConnectionListener,
                    public gloox::EventHandler,
                    public gloox::LogHandler
{
    Q_OBJECT
public:
    static constexpr auto kResource = "tkpc";
    static constexpr int kDefaultHeartbeatMs = 20000;
    static constexpr int kDefaultMaxMissedPings = 3;
    static constexpr int kDefaultReconnectDelayMs = 10000;
    // Longest wait on a quiet stream before the connection thread looks at
    // its requests anyway: queued work, pings, a disconnect and the release
    // wake it at once, so a quiet client need not wake for it.
    static constexpr int kDefaultReceiveSliceMs = 5000;
    // Used when no CA file is configured (setting "ImCaFile").
    static constexpr auto kSystemCaBundle = "/etc/ssl/certs/ca-certificates.crt";

    // events: where the connection events and platform log lines go; it must
    // outlive the account.
    HVImAccount(const QString& userId, const QString& password, HVContextEvent* events, QObject* parent = nullptr);
    ~HVImAccount() override;

    void connect();
    void reconnect();
    // Stops the reconnect requests of later stream ends; the stream stays.
    void disconnect();
    void connectThread();
    void checkHeartThread();
    bool isConnected() const;
    bool isActive() const;
    QString userId() const { return m_userId; }

    // Runs a call on the connection thread once the stream is up: gloox
    // objects are touched by that thread only. Calls queued while the stream
    // is down wait for the next stream.
    void post(std::function<void()> call);
    // A send for the stream that is up now. While the stream is down it is
    // refused at once (false). When the stream ends before the call ran,
    // dropped runs instead, on the connection thread: a send is never held
    // for a later stream.
    bool postSend(std::function<void()> call, std::function<void()> dropped);
    // Marks a message whose send was dropped as failed (send status 1) in
    // the context.
    static void markFailed(const HVMessage& msg);

    // Timing and trust; set before connect.
    void setHeartbeatInterval(int ms);
    void setMaxMissedPings(int count);
    void setReconnectDelay(int ms);
    void setReceiveSlice(int ms);
    void setCaFiles(const QStringList& files);

    // gloox::ConnectionListener
    void onConnect() override;
    void onDisconnect(gloox::ConnectionError e) override;
    void onResourceBind(const std::string& resource) override;
    bool onTLSConnect(const gloox::CertInfo& info) override;
    // gloox::EventHandler
    void handleEvent(const gloox::Event& event) override;
    // gloox::LogHandler
    void handleLog(gloox::LogLevel level, gloox::LogArea area, const std::string& message) override;

protected:
    friend class HVImAccountServiceImpl;
    friend class HVMessageSessionManager;
    friend class HVMessageManager;
    friend class HVRoomManager;
    friend class HVRosterManager;
    HVClient* getClient() const;
    void enableCarbons();
    // Connection thread only: the server is handing over what it kept for
    // the user while every connection of hers was away.
    bool backlogOpen() const;
    // Both need a vCard manager, which nothing attaches yet: they do nothing.
    void fetchVcard(QString id);
    void storeVcard(const HVUser& user);
    QString requestUniqueRoomName();
    void addFriend(const QString& id, const QString& text);
    void removeFriend(const QString& id);
    void processFriendReq(const QString& id, bool accept);
    void sendMessage(HVMessage msg, bool group);
    void createRoom(const HVSession& session);
    void getRoomMembers(const HVSession& session);
    void joinRoom(const QString& roomId);
    void modifyMembers(const HVSession& session);
    void modifyMember(const HVSession& session, const QString& memberId, bool remove);
    void quitRoom(const QString& roomId);

private:
    void createClient(const QString& user, const QString& password);
    void registClient();
    void registManager();
    void releaseClient();

    void runStream();
    void prepareTls();
    void finishedLogin(unsigned type, const QString& info = QString());
    void platformLog(const QString& text) const;
    void startTask(std::function<void()> task);
    bool waitUntil(int ms, const std::function<bool()>& done);
    void wakeWaiters();
    void runPosted();
    void failQueuedSends();
    // Wakes the connection thread from waiting on the stream.
    void wakeStream();
    // Waits up to ms for the stream's socket or the wake-up descriptor; false
    // when only the wake-up came, so the socket has nothing to read.
    bool waitForStream(int ms);
    // Acknowledges the next data from the server at once (TCP_QUICKACK).
    void quickAck();
    // A login refused by the client itself: clear log line, event 9.
    void reportRefusal(gloox::ConnectionError e);
    // Sends again, under their own ids, the messages of a session the server
    // refused to resume that it had not acknowledged.
    void resendUnacknowledged();

    QString m_userId;
    HVContextEvent* m_events = nullptr;

    std::atomic_bool m_connectedOnce { false };
    std::atomic_bool m_active { false };
    std::atomic_bool m_connected { false };
    std::atomic_int m_missedPings { 0 };
    std::atomic_int m_heartbeats { 0 };
    std::atomic_bool m_connThreadStopped { true };
    std::atomic_int m_attempts { 0 };
    std::unique_ptr<HVClient> m_client;
    std::atomic_bool m_quitting { false };

    // Requests to the connection thread, which alone drives the stream.
    std::atomic_int m_pingsRequested { 0 };
    std::atomic_bool m_disconnectRequested { false };
    std::atomic_bool m_releaseRequested { false };
    // Signed in elsewhere: no new attempt until connect is called again.
    std::atomic_bool m_conflict { false };
    std::atomic_int m_connectionSerial { 0 };
    // Event 9 raised since the last connection: a refused attempt adds none.
    std::atomic_bool m_lossReported { false };
    // The rooms still belong to a session the server may resume; they are
    // left (and joined again) only once a fresh session is bound instead.
    // Connection thread only.
    bool m_roomsHeld = false;

    std::atomic_int m_heartbeatMs { kDefaultHeartbeatMs };
    std::atomic_int m_maxMissedPings { kDefaultMaxMissedPings };
    std::atomic_int m_reconnectDelayMs { kDefaultReconnectDelayMs };
    std::atomic_int m_receiveSliceMs { kDefaultReceiveSliceMs };
    QStringList m_caFiles;

    QMutex m_vcardMutex;
    std::unique_ptr<gloox::VCardManager> m_vcardManager;
    gloox::VCardHandler* m_vcardHandler = nullptr;
    QMutex m_connectMutex;

    QMutex m_waitMutex;
    QWaitCondition m_stateChanged;
    QMutex m_tasksMutex;
    QList<QFuture<void>> m_tasks;

    struct Posted
    {
        std::function<void()> call;
        // Sends only: runs instead of call once the stream has ended.
        std::function<void()> dropped;
        // Sends only: the stream (connection serial) the send is for; -1 else.
        int serial = -1;
    };
    QMutex m_postMutex;
    QList<Posted> m_posted;
    // eventfd that wakes the connection thread from waiting on the stream.
    int m_wakeFd = -1;
    std::unique_ptr<HVMessageSessionManager> m_sessionManager;
    HVMessageManager* m_messageManager = nullptr;
    HVRoomManager* m_roomManager = nullptr;
    // The connection and heartbeat loops last as long as the stream: on the
    // global pool they would hold threads that short tasks (REST calls,
    // session details) need, and keep it from ever becoming idle. Last, so
    // it goes first and nothing its loops use is gone before them.
    QThreadPool m_threads;
};
