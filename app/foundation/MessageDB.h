#pragma once

#include "SqliteDB.h"

// One user's sessions and messages: "localdb/<organisation>_<user>_msg.db",
// tables "hv_session" and "hv_message".
class MessageDB : public SqliteDB
{
public:
    static constexpr auto kSessionTable = "hv_session";
    static constexpr auto kMessageTable = "hv_message";

    MessageDB(const QString& orgId, const QString& userId);

    static QString databaseName(const QString& orgId, const QString& userId);

    // The room's line with this id; the same id in other rooms stays.
    bool removeMessage(const QString& sessionId, const QString& id);

    using SqliteDB::clear;
    using SqliteDB::remove;

protected:
    void initTables() override;
};
