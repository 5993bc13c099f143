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
    registeTable(QString::fromLatin1(kMessageTable), QStringLiteral("id"), HvProperties(HVMessage().toMap()));
    // Messages of one time are read back in the order they were first
    // stored: a status or read change must not move a message to the end.
    keepRowsInPlace(QString::fromLatin1(kMessageTable));
}
