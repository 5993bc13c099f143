#include "MessageDB.h"

#include "HVMessage.h"
#include "HVSession.h"

MessageDB::MessageDB(const QString& orgId, const QString& userId)
    : SqliteDB(databaseName(orgId, userId), false)
{
    // Every stored session's newest messages are read at login: one index
    // walk each rather than a scan and sort of every message stored.
    executeNonQuery(QStringLiteral("create index if not exists hv_message_session_time on %1 (session_id, msg_time)")
                        .arg(QString::fromLatin1(kMessageTable)));
}

QString MessageDB::databaseName(const QString& orgId, const QString& userId)
{
    return QStringLiteral("%1_%2_msg").arg(orgId, userId);
}

void MessageDB::initTables()
{
    registeTable(QString::fromLatin1(kSessionTable), QStringLiteral("id"), HvProperties(HVSession().toMap()));
    // A line is one room's: the same id sent in two rooms is two rows (a
    // file keyed by the id alone is made anew under this key).
    registeTable(
        QString::fromLatin1(kMessageTable), QStringLiteral("session_id,id"), HvProperties(HVMessage().toMap()));
    // Messages of one time are read back in the order they were first
    // stored: a status or read change must not move a message to the end.
    keepRowsInPlace(QString::fromLatin1(kMessageTable));
}

bool MessageDB::removeMessage(const QString& sessionId, const QString& id)
{
    return executeNonQuery(
        QStringLiteral("delete from %1 where session_id=? and id=?").arg(QString::fromLatin1(kMessageTable)),
        { sessionId, id });
}
