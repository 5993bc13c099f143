#pragma once

#include "SqliteDB.h"

// A text-to-text table in a database of its own.
class KeyValueDB : public SqliteDB
{
public:
    explicit KeyValueDB(const QString& dbName);

    void setValue(const QString& key, const QString& value);
    // Empty when the key is absent.
    QString getValue(const QString& key);

protected:
    void initTables() override;
};
