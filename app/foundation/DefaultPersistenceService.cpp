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

#include <QHash>

#include <utility>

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

// Rows saved during a write batch, one per key, the last save of a key in
// the place of its first.
struct PendingRows
{
    QList<QVariantMap> rows;
    QHash<QString, int> at;

    void add(const QString& key, QVariantMap row)
    {
        const auto known = at.constFind(key);
        if (known != at.constEnd()) {
            rows[*known] = std::move(row);
            return;
        }
        at.insert(key, rows.size());
        rows << std::move(row);
    }
};

struct WriteBatch
{
    int depth = 0;
    PendingRows sessions;
    PendingRows messages;
};

// Batches belong to the thread that opened them; other threads keep
// writing at once.
// A plain pointer, made by the first batch and gone with the last: a
// thread-local object would be destroyed before a store the program's exit
// destroys later, which still asks for its batch.
thread_local QHash<const DefaultPersistenceService*, WriteBatch>* t_batches = nullptr;

void closeBatch(const DefaultPersistenceService* store)
{
    if (!t_batches)
        return;
    t_batches->remove(store);
    if (t_batches->isEmpty()) {
        delete t_batches;
        t_batches = nullptr;
    }
}

WriteBatch* openBatch(const DefaultPersistenceService* store)
{
    if (!t_batches)
        return nullptr;
    const auto found = t_batches->find(store);
    return found == t_batches->end() ? nullptr : &*found;
}

// One transaction per table; when it fails, row by row, so that one bad row
// costs only itself as it did when each was saved alone.
void writeRows(MessageDB* db, const QString& table, const QList<QVariantMap>& rows)
{
    if (rows.isEmpty() || db->saveRows(table, rows))
        return;
    for (const QVariantMap& row : rows)
        db->save(table, QVariant(row));
}

template <typename T> QMap<QString, T> byId(const QList<T>& rows)
{
    QMap<QString, T> result;
    for (const T& row : rows)
        result.insert(row.getID(), row);
    return result;
}

} // namespace

DefaultPersistenceService::DefaultPersistenceService()
    : m_loginDB(std::make_unique<LoginInfoDB>())
    , m_secrets(std::make_unique<LoginSecretStore>(HvPaths::path(QStringLiteral("localdb/login.key"))))
{
}

DefaultPersistenceService::~DefaultPersistenceService()
{
    flushBatch();
    closeBatch(this);
}

MessageDB* DefaultPersistenceService::ensureMessageDB()
{
    QMutexLocker locker(&m_messageDBLock);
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
    if (!t_batches)
        t_batches = new QHash<const DefaultPersistenceService*, WriteBatch>;
    ++(*t_batches)[this].depth;
}

void DefaultPersistenceService::EndWriteBatch()
{
    WriteBatch* batch = openBatch(this);
    if (!batch || --batch->depth > 0)
        return;
    flushBatch();
    closeBatch(this);
}

void DefaultPersistenceService::flushBatch()
{
    WriteBatch* batch = openBatch(this);
    if (!batch)
        return;
    const PendingRows sessions = std::exchange(batch->sessions, {});
    const PendingRows messages = std::exchange(batch->messages, {});
    if (sessions.rows.isEmpty() && messages.rows.isEmpty())
        return;
    MessageDB* db = ensureMessageDB();
    writeRows(db, sessionTable(), sessions.rows);
    writeRows(db, messageTable(), messages.rows);
}

void DefaultPersistenceService::SaveSession(HVSession* session)
{
    if (!session)
        return;
    if (WriteBatch* batch = openBatch(this)) {
        batch->sessions.add(session->getID(), session->toMap());
        return;
    }
    ensureMessageDB()->save(sessionTable(), *session);
}

QMap<QString, HVSession> DefaultPersistenceService::LoadSessions()
{
    flushBatch();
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
    flushBatch();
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
    WriteBatch* batch = message->getID().isEmpty() ? nullptr : openBatch(this);
    if (batch) {
        batch->messages.add(message->getID(), message->toMap());
        return;
    }
    ensureMessageDB()->save(messageTable(), *message);
}

QMap<QString, HVMessage> DefaultPersistenceService::LoadMessages(QString sessionId, int limit)
{
    flushBatch();
    MessageDB* db = ensureMessageDB();
    QList<HVMessage> rows;
    if (limit < 1) {
        db->selectWhere(messageTable(), { { QStringLiteral("session_id"), sessionId } }, rows);
    } else {
        // Newest first; nothing is deleted here (other sessions' messages
        // are not ours to compact).
        db->queryRows(QStringLiteral("select * from %1 where %2=? order by %3 desc limit %4 offset 0")
                          .arg(messageTable(), QStringLiteral("session_id"), QStringLiteral("msg_time"))
                          .arg(limit),
            { sessionId }, rows);
    }
    return byId(rows);
}

bool DefaultPersistenceService::HasMessage(const QString& sessionId, const QString& id)
{
    if (id.isEmpty())
        return false;
    flushBatch();
    QList<QVariantMap> rows;
    ensureMessageDB()->queryRows(QStringLiteral("select id from %1 where id=? and session_id=? limit 1").arg(messageTable()),
        { id, sessionId }, rows);
    return !rows.isEmpty();
}

void DefaultPersistenceService::removeLoginInfo(QString id)
{
    m_loginDB->remove(loginTable(), id);
    m_secrets->forget(id);
}

void DefaultPersistenceService::deleteSessionMessages(QString sessionId)
{
    flushBatch();
    ensureMessageDB()->remove(messageTable(), QStringLiteral("session_id"), sessionId);
}

bool DefaultPersistenceService::replaceSessionMessages(const QString& sessionId, const QList<HVMessage*>& kept)
{
    flushBatch();
    return ensureMessageDB()->replaceWhere(messageTable(), QStringLiteral("session_id"), sessionId, kept);
}

void DefaultPersistenceService::removeMessage(QString id)
{
    flushBatch();
    ensureMessageDB()->remove(messageTable(), id);
}
