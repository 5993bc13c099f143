#include "DefaultPersistenceService.h"

#include "HVLoginInfo.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "HvPaths.h"
#include "IContextService.h"
#include "LoginInfoDB.h"
#include "LoginSecretStore.h"
#include "MessageDB.h"
#include "ThreadScopes.h"

#include <QCoreApplication>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <QSqlDatabase>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

Q_LOGGING_CATEGORY(lcStore, "tks")

namespace {

QString loginTable()
{
    return QString::fromLatin1(LoginInfoDB::kTable);
}

QString sessionTable()
{
    return QString::fromLatin1(MessageDB::kSessionTable);
}

QString messageTable()
{
    return QString::fromLatin1(MessageDB::kMessageTable);
}

// Only a typed password the user asked to remember is kept, never an SMS
// code or a restart's login.
bool keepsPassword(const HVLoginInfo& info)
{
    return info.getRememberPwd() && info.getLoginModel() == 0;
}

// A line's row is its room's: the same id in two rooms is two rows.
QString messageRowKey(const QString& sessionId, const QString& id)
{
    return sessionId + QLatin1Char('\n') + id;
}

// How long the end of the event loop waits for rows not yet in the file.
constexpr int kQuitWriteWaitMs = 3000;

} // namespace

// Named: the writer, a member's class, holds them.
namespace storewrite {

// Records waiting to be written, one per key, the last save of a key in the
// place of its first. Each is a copy taken when it was saved; the writer
// makes its row. A session's copy carries the serial of its save.
struct PendingRows
{
    using Record = std::shared_ptr<const ValueObject>;

    QList<Record> rows;
    QStringList keys;
    QList<quint64> serials;
    QHash<QString, int> at;

    bool isEmpty() const { return rows.isEmpty(); }

    void add(const QString& key, Record row, quint64 serial = 0)
    {
        const auto known = at.constFind(key);
        if (known != at.constEnd()) {
            rows[*known] = std::move(row);
            serials[*known] = serial;
            return;
        }
        at.insert(key, rows.size());
        keys << key;
        rows << std::move(row);
        serials << serial;
    }

    void take(PendingRows&& later)
    {
        if (isEmpty()) {
            *this = std::move(later);
            return;
        }
        for (int i = 0; i < later.rows.size(); ++i)
            add(later.keys.at(i), std::move(later.rows[i]), later.serials.at(i));
        later = {};
    }
};

// Rows a thread's write batch holds until its outermost end.
struct WriteBatch
{
    PendingRows sessions;
    PendingRows messages;
};

} // namespace storewrite

using storewrite::PendingRows;
using storewrite::WriteBatch;

namespace {

// One transaction per table; when it fails, row by row, so that one bad row
// costs only itself as it did when each was saved alone. A row that fails
// alone is not in the file: it is named in the log, and look-ups find it
// missing.
void writeRows(MessageDB* db, const QString& table, const QList<PendingRows::Record>& records)
{
    if (records.isEmpty())
        return;
    QList<QVariantMap> rows;
    rows.reserve(records.size());
    for (const PendingRows::Record& record : records)
        rows << record->toMap();
    if (db->saveRows(table, rows))
        return;
    const bool messages = table == messageTable();
    for (int i = 0; i < rows.size(); ++i) {
        if (db->save(table, QVariant(rows.at(i))))
            continue;
        if (messages) {
            const auto& message = static_cast<const HVMessage&>(*records.at(i));
            qCWarning(lcStore).noquote() << QStringLiteral("message %1 of session %2 not stored")
                                                .arg(message.getID(), message.getSessionId());
        } else {
            qCWarning(lcStore).noquote() << QStringLiteral("session %1 not stored").arg(records.at(i)->getID());
        }
    }
}

// Message rows by the order their messages were first met (rows of one
// time are read back in the order they were first written); rows that were
// never met keep their places.
QList<PendingRows::Record> inOrderMet(QList<PendingRows::Record> rows)
{
    const auto arrival = [](const PendingRows::Record& row) {
        return static_cast<const HVMessage&>(*row).arrival();
    };
    QList<int> places;
    QList<PendingRows::Record> met;
    for (int i = 0; i < rows.size(); ++i) {
        if (arrival(rows.at(i)) != 0) {
            places << i;
            met << rows.at(i);
        }
    }
    std::stable_sort(met.begin(), met.end(),
        [&](const PendingRows::Record& a, const PendingRows::Record& b) { return arrival(a) < arrival(b); });
    for (int i = 0; i < places.size(); ++i)
        rows[places.at(i)] = met.at(i);
    return rows;
}

} // namespace

// Sessions and messages are written on a thread of the store's own: a burst
// of lines (a first login, a backlog) then costs the threads that receive it
// only the hand-over, and the writer commits whatever gathered meanwhile in
// one transaction per table. Every row not yet in the file is here, under
// one lock: in a thread's open batch, queued, or being written.
class DefaultPersistenceService::Writer final : public QThread
{
    static constexpr std::chrono::milliseconds kGather { 20 };

public:
    explicit Writer(DefaultPersistenceService* store)
        : m_store(store)
    {
        setObjectName(QStringLiteral("store writer"));
    }

    ~Writer() override { stop(); }

    void beginBatch()
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_batches.open();
    }

    void endBatch()
    {
        std::lock_guard<std::mutex> locker(m_lock);
        if (std::optional<WriteBatch> ended = m_batches.close())
            queue(std::move(*ended));
    }

    // Held by the calling thread's open batch, else queued.
    void saveMessage(const QString& key, PendingRows::Record row)
    {
        std::lock_guard<std::mutex> locker(m_lock);
        if (WriteBatch* batch = m_batches.current()) {
            batch->messages.add(key, std::move(row));
            return;
        }
        m_messages.add(key, std::move(row));
        queued();
    }

    // The session as it stands, held or queued as a message is. Copied under
    // the lock: the later serial is the later state, so that a copy another
    // thread's batch held meanwhile does not replace a newer one.
    void saveSession(const HVSession& session)
    {
        std::lock_guard<std::mutex> locker(m_lock);
        const quint64 serial = ++m_sessionSerial;
        const QString key = session.getID();
        PendingRows::Record row = session.snapshotCopy();
        if (WriteBatch* batch = m_batches.current()) {
            batch->sessions.add(key, std::move(row), serial);
            return;
        }
        m_newestSession[key] = serial;
        m_sessions.add(key, std::move(row), serial);
        queued();
    }

    // Whether a row of the session's message with this id is not in the
    // file yet.
    bool holdsMessage(const QString& sessionId, const QString& id)
    {
        std::lock_guard<std::mutex> locker(m_lock);
        const QString key = messageRowKey(sessionId, id);
        bool held = m_writingMessages.at.contains(key) || m_messages.at.contains(key);
        m_batches.forEach([&](const WriteBatch& batch) { held = held || batch.messages.at.contains(key); });
        return held;
    }

    // Whether every row of the session's messages not in the file yet is
    // one of the messages with these ids.
    bool holdsOnlyMessagesAmong(const QString& sessionId, const QSet<QString>& ids)
    {
        std::lock_guard<std::mutex> locker(m_lock);
        const auto among = [&](const PendingRows& rows) {
            for (int i = 0; i < rows.rows.size(); ++i) {
                // The message rows are messages' snapshots.
                const auto& message = static_cast<const HVMessage&>(*rows.rows.at(i));
                if (message.getSessionId() == sessionId && !ids.contains(message.getID()))
                    return false;
            }
            return true;
        };
        bool all = among(m_writingMessages) && among(m_messages);
        m_batches.forEach([&](const WriteBatch& batch) { all = all && among(batch.messages); });
        return all;
    }

    // Returns once every save made before the call is written, those that
    // open batches of any thread hold included: what a read or a deletion
    // comes after, on whichever thread.
    // With a bound, false when they are not written by then.
    bool settle(std::optional<std::chrono::milliseconds> bound = std::nullopt)
    {
        std::unique_lock<std::mutex> locker(m_lock);
        m_batches.forEach([this](WriteBatch& batch) { queue(std::exchange(batch, {})); });
        const quint64 target = m_queued;
        if (m_written >= target)
            return true;
        ++m_waiting;
        m_wake.notify_one();
        const auto written = [&] { return m_written >= target; };
        bool settled = true;
        if (bound)
            settled = m_done.wait_for(locker, *bound, written);
        else
            m_done.wait(locker, written);
        --m_waiting;
        return settled;
    }

    // Writes what is left, open batches' rows too, then ends the thread.
    void stop()
    {
        {
            std::lock_guard<std::mutex> locker(m_lock);
            m_batches.forEach([this](WriteBatch& batch) { queue(std::exchange(batch, {})); });
            m_stopping = true;
            m_wake.notify_one();
        }
        wait();
        // Orders the thread's last writes before what follows, for tools
        // that do not see Qt's own wait.
        std::lock_guard<std::mutex> locker(m_lock);
    }

protected:
    void run() override
    {
        std::unique_lock<std::mutex> locker(m_lock);
        for (;;) {
            m_idle = true;
            m_wake.wait(locker, [this] { return m_written != m_queued || m_stopping; });
            m_idle = false;
            if (m_written == m_queued)
                return;
            // Gathers a moment more unless someone waits: lines that come one
            // by one then share a commit too.
            const auto gather = std::chrono::steady_clock::now() + kGather;
            m_wake.wait_until(locker, gather, [this] { return m_stopping || m_waiting > 0; });
            const PendingRows sessions = std::exchange(m_sessions, {});
            // Stays visible to look-ups until it is in the file. Only this
            // thread changes it, under the lock; it reads it without.
            m_writingMessages = takeMessages();
            const quint64 upTo = m_queued;
            locker.unlock();
            MessageDB* db = m_store->ensureMessageDB();
            writeRows(db, sessionTable(), sessions.rows);
            writeRows(db, messageTable(), inOrderMet(m_writingMessages.rows));
            locker.lock();
            m_writingMessages = {};
            m_written = upTo;
            m_done.notify_all();
        }
    }

private:
    // Under m_lock. The queued message rows to write now. A row of a time
    // for which another thread's open batch holds a row of the same session
    // met earlier waits for that batch, so that it is not written first;
    // that batch's end queues it again. Nothing waits while someone waits
    // for the writes or the writer stops.
    PendingRows takeMessages()
    {
        if (m_stopping || m_waiting > 0)
            return std::exchange(m_messages, {});
        const auto place = [](const HVMessage& message) {
            return message.getSessionId() + QLatin1Char('\n') + QString::number(message.getTime());
        };
        QHash<QString, quint64> earliestHeld;
        m_batches.forEach([&](const WriteBatch& batch) {
            for (const PendingRows::Record& row : batch.messages.rows) {
                const auto& message = static_cast<const HVMessage&>(*row);
                const quint64 arrival = message.arrival();
                if (arrival == 0)
                    continue;
                quint64& earliest = earliestHeld[place(message)];
                if (earliest == 0 || arrival < earliest)
                    earliest = arrival;
            }
        });
        if (earliestHeld.isEmpty())
            return std::exchange(m_messages, {});
        PendingRows now;
        PendingRows later;
        for (int i = 0; i < m_messages.rows.size(); ++i) {
            const auto& message = static_cast<const HVMessage&>(*m_messages.rows.at(i));
            const quint64 earliest = earliestHeld.value(place(message));
            const bool waits = earliest != 0 && message.arrival() > earliest;
            (waits ? later : now).add(m_messages.keys.at(i), m_messages.rows.at(i));
        }
        m_messages = std::move(later);
        return now;
    }

    // Under m_lock.
    void queue(WriteBatch batch)
    {
        if (batch.sessions.isEmpty() && batch.messages.isEmpty())
            return;
        // A session saved again since the batch took its copy (the count a
        // line raised on another thread) keeps that newer row, queued or
        // already written.
        PendingRows sessions;
        for (int i = 0; i < batch.sessions.rows.size(); ++i) {
            const QString& key = batch.sessions.keys.at(i);
            const quint64 serial = batch.sessions.serials.at(i);
            quint64& newest = m_newestSession[key];
            if (serial < newest)
                continue;
            newest = serial;
            sessions.add(key, std::move(batch.sessions.rows[i]), serial);
        }
        m_sessions.take(std::move(sessions));
        m_messages.take(std::move(batch.messages));
        queued();
    }

    // Under m_lock.
    void queued()
    {
        ++m_queued;
        if (!m_started) {
            m_started = true;
            start();
        }
        // While it gathers, its deadline wakes it: a line then costs no
        // system call.
        if (m_idle)
            m_wake.notify_one();
    }

    DefaultPersistenceService* m_store;
    // Standard locks: ThreadSanitizer follows them, not Qt's.
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    ThreadScopes<WriteBatch> m_batches;
    PendingRows m_sessions;
    PendingRows m_messages;
    PendingRows m_writingMessages;
    // Sessions' saves in the order their copies were taken, and the newest
    // queued of each session.
    quint64 m_sessionSerial = 0;
    QHash<QString, quint64> m_newestSession;
    quint64 m_queued = 0;
    quint64 m_written = 0;
    int m_waiting = 0;
    bool m_idle = false;
    bool m_started = false;
    bool m_stopping = false;
};

namespace {

template <typename T> QMap<QString, T> byId(const QList<T>& rows)
{
    QMap<QString, T> result;
    for (const T& row : rows)
        result.insert(row.getID(), row);
    return result;
}

// The stores alive, for the application's last routine. Never destroyed: it
// is read as the process ends.
struct LiveStores
{
    std::mutex lock;
    QSet<DefaultPersistenceService*> stores;
};

LiveStores& liveStores()
{
    static auto* live = new LiveStores;
    return *live;
}

void waitForLiveStores()
{
    LiveStores& live = liveStores();
    std::lock_guard<std::mutex> locker(live.lock);
    for (DefaultPersistenceService* store : qAsConst(live.stores))
        store->waitForWrites();
}

} // namespace

DefaultPersistenceService::DefaultPersistenceService()
    : m_loginDB(std::make_unique<LoginInfoDB>())
    , m_secrets(std::make_unique<LoginSecretStore>(HvPaths::path(QStringLiteral("localdb/login.key"))))
    , m_writer(std::make_unique<Writer>(this))
{
    // The store itself may outlive the application object. Its rows are
    // written while the application is still whole: at the end of the event
    // loop, or, for an owner that never runs the loop to its end (a tool, a
    // test), as the application object goes. Later, Qt has closed every
    // database connection and the process tears down the statics the writer
    // uses.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        m_quitWatch = std::make_unique<QObject>();
        QObject::connect(
            app, &QCoreApplication::aboutToQuit, m_quitWatch.get(),
            [this] {
                // A disk that does not answer must not keep the program from
                // ending; what is left is still written as the store goes,
                // as far as the rest of the shutdown allows.
                if (!waitForWrites(kQuitWriteWaitMs))
                    qCWarning(lcStore).noquote()
                        << QStringLiteral("exit: rows still being written after %1 ms").arg(kQuitWriteWaitMs);
            },
            Qt::DirectConnection);
        {
            LiveStores& live = liveStores();
            std::lock_guard<std::mutex> locker(live.lock);
            live.stores.insert(this);
        }
        // Qt's own routine, which closes every database connection, is
        // registered as its database layer is first used: here, before ours,
        // so that ours runs first (the last registered runs first). Once for
        // the application, however many stores it has had.
        QSqlDatabase::drivers();
        qRemovePostRoutine(waitForLiveStores);
        qAddPostRoutine(waitForLiveStores);
    }
}

DefaultPersistenceService::~DefaultPersistenceService()
{
    {
        LiveStores& live = liveStores();
        std::lock_guard<std::mutex> locker(live.lock);
        live.stores.remove(this);
    }
    m_writer->stop();
}

MessageDB* DefaultPersistenceService::ensureMessageDB()
{
    std::lock_guard<std::mutex> locker(m_messageDBLock);
    if (!m_messageDB) {
        IContextService* context = HVPlatform::instance()->getContextService();
        HVUser* me = context ? context->GetMySelf() : nullptr;
        m_messageDB = std::make_unique<MessageDB>(me ? me->getOrgId() : QString(), me ? me->getID() : QString());
    }
    return m_messageDB.get();
}

void DefaultPersistenceService::SaveLoginInfo(HVLoginInfo* info)
{
    if (!info)
        return;
    // A copy: the caller's record keeps what the user typed.
    HVLoginInfo row;
    row.copy(*info);
    row.setPassword(keepsPassword(*info) ? m_secrets->protect(info->getID(), info->getPassword()) : QString());
    if (!keepsPassword(*info))
        m_secrets->forget(info->getID());
    m_loginDB->save(loginTable(), row);
}

QMap<QString, HVLoginInfo> DefaultPersistenceService::LoadLoginInfos(QStringList ids)
{
    Q_UNUSED(ids)
    QList<HVLoginInfo> rows;
    m_loginDB->selectWhere(loginTable(), {}, rows);
    for (HVLoginInfo& row : rows)
        row.setPassword(keepsPassword(row) ? m_secrets->reveal(row.getID(), row.getPassword()) : QString());
    return byId(rows);
}

void DefaultPersistenceService::BeginWriteBatch()
{
    m_writer->beginBatch();
}

void DefaultPersistenceService::EndWriteBatch()
{
    m_writer->endBatch();
}

void DefaultPersistenceService::waitForWrites()
{
    m_writer->settle();
}

bool DefaultPersistenceService::waitForWrites(int msecs)
{
    return m_writer->settle(std::chrono::milliseconds(msecs));
}

void DefaultPersistenceService::SaveSession(HVSession* session)
{
    if (!session)
        return;
    ensureMessageDB();
    m_writer->saveSession(*session);
}

QMap<QString, HVSession> DefaultPersistenceService::LoadSessions()
{
    waitForWrites();
    QList<HVSession> rows;
    ensureMessageDB()->selectWhere(sessionTable(), {}, rows);
    return byId(rows);
}

bool DefaultPersistenceService::IsDatabaseExisting()
{
    return !ensureMessageDB()->isNewFileCreated();
}

void DefaultPersistenceService::DeleteSession(HVSession* session)
{
    if (!session)
        return;
    waitForWrites();
    MessageDB* db = ensureMessageDB();
    db->remove(messageTable(), QStringLiteral("session_id"), session->getID());
    db->remove(sessionTable(), session->getID());
}

void DefaultPersistenceService::SaveMessage(HVMessage* message)
{
    if (!message)
        return;
    // One without an id cannot be stored: it fails on its own, as ever,
    // not the batch it would join.
    if (message->getID().isEmpty()) {
        ensureMessageDB()->save(messageTable(), *message);
        return;
    }
    ensureMessageDB();
    m_writer->saveMessage(messageRowKey(message->getSessionId(), message->getID()), message->snapshotCopy());
}

QMap<QString, HVMessage> DefaultPersistenceService::LoadMessages(QString sessionId, int limit)
{
    waitForWrites();
    MessageDB* db = ensureMessageDB();
    QList<HVMessage> rows;
    // Newest first; nothing is deleted here (other sessions' messages are
    // not ours to compact). Rows of one time come back in the order they
    // were first stored (a row keeps its rowid when saved again), and the
    // messages are met in that order: the map loses it. Every column is
    // read, so each row replaces what a new message takes.
    QString sql
        = QStringLiteral("select * from %1 where session_id=? order by msg_time desc, rowid desc").arg(messageTable());
    if (limit > 0)
        sql += QStringLiteral(" limit %1 offset 0").arg(limit);
    db->queryRows(sql, { sessionId }, rows, &HVMessage::forStoredRow);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        it->setArrival(HVMessage::nextArrival());
    return byId(rows);
}

bool DefaultPersistenceService::HasMessage(const QString& sessionId, const QString& id)
{
    if (id.isEmpty())
        return false;
    // A row still on its way answers for the file it goes to: no wait for
    // the writer's commit, which a backlog would pay a line.
    if (m_writer->holdsMessage(sessionId, id))
        return true;
    QList<QVariantMap> rows;
    ensureMessageDB()->queryRows(QStringLiteral("select id from %1 where id=? and session_id=? limit 1").arg(messageTable()),
        { id, sessionId }, rows);
    return !rows.isEmpty();
}

bool DefaultPersistenceService::StoresOnlyMessages(const QString& sessionId, const QSet<QString>& ids)
{
    // The rows on their way first: one written meanwhile is then in the file.
    if (!m_writer->holdsOnlyMessagesAmong(sessionId, ids))
        return false;
    // One row more than ids can hold tells enough.
    QList<QVariantMap> rows;
    if (!ensureMessageDB()->queryRows(
            QStringLiteral("select id from %1 where session_id=? limit %2").arg(messageTable()).arg(ids.size() + 1),
            { sessionId }, rows))
        return false;
    return std::all_of(rows.cbegin(), rows.cend(),
        [&](const QVariantMap& row) { return ids.contains(row.value(QStringLiteral("id")).toString()); });
}

void DefaultPersistenceService::removeLoginInfo(QString id)
{
    m_loginDB->remove(loginTable(), id);
    m_secrets->forget(id);
}

void DefaultPersistenceService::deleteSessionMessages(QString sessionId)
{
    waitForWrites();
    ensureMessageDB()->remove(messageTable(), QStringLiteral("session_id"), sessionId);
}

bool DefaultPersistenceService::replaceSessionMessages(const QString& sessionId, const QList<HVMessage*>& kept)
{
    waitForWrites();
    return ensureMessageDB()->replaceWhere(messageTable(), QStringLiteral("session_id"), sessionId, kept);
}

void DefaultPersistenceService::removeMessage(const QString& sessionId, const QString& id)
{
    waitForWrites();
    ensureMessageDB()->removeMessage(sessionId, id);
}
