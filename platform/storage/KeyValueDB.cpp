/*
 * Keeps text pairs in one SQLite table, which SqliteDB sets up through initTables() on first use.
 */
#include "KeyValueDB.h"

namespace {
constexpr auto kTable = "keyvalue";
}

// With false, an existing file is kept, so pairs outlast the object.
KeyValueDB::KeyValueDB(const QString& dbName)
    : SqliteDB(dbName, false)
{
}

void KeyValueDB::initTables()
{
    // Only the values' type matters here: QString makes both columns text.
    HvProperties sample;
    sample.insert(QStringLiteral("key"), QString());
    sample.insert(QStringLiteral("value"), QString());
    registeTable(QString::fromLatin1(kTable), QStringLiteral("key"), sample);
}

void KeyValueDB::setValue(const QString& key, const QString& value)
{
    HvProperties row;
    row.insert(QStringLiteral("key"), key);
    row.insert(QStringLiteral("value"), value);
    save(QString::fromLatin1(kTable), row);
}

QString KeyValueDB::getValue(const QString& key)
{
    QVariantMap row;
    select(QString::fromLatin1(kTable), key, &row);
    return row.value(QStringLiteral("value")).toString();
}
