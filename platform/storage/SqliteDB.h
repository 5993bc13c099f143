#pragma once

#include "HvProperties.h"
#include "IMapConvertible.h"
#include "QVariantHelper.h"
#include "SharedTexts.h"

#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QMap>
#include <QReadWriteLock>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <atomic>
#include <functional>
#include <type_traits>

Q_DECLARE_LOGGING_CATEGORY(lcSqlite)

class QSqlDatabase;

// Base of every local table store: one SQLite file "localdb/<name>.db" under
// the program's base folder. A subclass declares its tables in initTables()
// with registeTable(); columns come from a sample record and missing columns
// are added to older files. Writes of one object are serialised by its lock,
// held for a whole transaction (a busy file's wait included); reads take it
// only until the tables are set up, so that a read never waits for a write.
// Each thread keeps its own open connection to the file.
class SqliteDB
{
public:
    SqliteDB(const QString& dbName, bool recreate);
    virtual ~SqliteDB();
    SqliteDB(const SqliteDB&) = delete;
    SqliteDB& operator=(const SqliteDB&) = delete;

    bool isNewFileCreated() const { return m_newFile; }
    const QString& filePath() const { return m_filePath; }

    // LIKE-pattern escaping with "/" as the escape character.
    static QString escape(const QString& text);
    static void appendEscape(QString& sql);

    // Reads the row with this primary key into target. True also when no row
    // matched; target is then unchanged.
    template <typename T> bool select(const QString& table, const QVariant& key, T* target);
    template <typename T> bool executeQuery(const QString& sql, const QVariant& value, T* target);
    template <typename T> bool executeQuery(const QString& sql, const QList<QVariant>& values, T* target);
    // Without the lock: for initTables() and callers that hold it.
    template <typename T> bool innerQuery(const QString& sql, const QList<QVariant>& values, QList<T>& rows);
    template <typename T, typename Blank>
    bool innerQuery(const QString& sql, const QList<QVariant>& values, QList<T>& rows, Blank blank);
    // Every row whose columns equal the given values (all rows for none).
    template <typename T> bool selectWhere(const QString& table, const QVariantMap& conditions, QList<T>& rows);

    // Stores one record with the table's replace statement. Values are bound
    // by column name: a missing key stores NULL, an extra key is ignored.
    bool save(const QString& table, const IMapConvertible& record);
    bool save(const QString& table, const QVariant& record);
    // Rows of any statement on this store's tables (set-up first).
    template <typename T> bool queryRows(const QString& sql, const QList<QVariant>& values, QList<T>& rows);
    // The same, each row read into the record blank() returns.
    template <typename T, typename Blank>
    bool queryRows(const QString& sql, const QList<QVariant>& values, QList<T>& rows, Blank blank);
    // Writes the records in one transaction with one prepared replace
    // statement, values bound by column name like save(). False, with nothing
    // written, when a row or the commit fails or the database cannot be opened.
    template <typename T> bool saveList(const QString& table, const QList<T*>& records);
    // The same for rows already read into maps.
    bool saveRows(const QString& table, const QList<QVariantMap>& rows) { return saveMaps(table, rows); }
    // Deletes the rows whose column holds value and writes the records, in
    // one transaction: on failure the table is left as it was.
    template <typename T>
    bool replaceWhere(const QString& table, const QString& column, const QVariant& value, const QList<T*>& records);

    template <typename T> static bool recordToObject(const QSqlRecord& record, T* target);
    template <typename T> static bool mapToObject(const QVariantMap& row, T* target);

protected:
    virtual void initTables() = 0;

    // A table stored with another primary key is made anew with this one,
    // its rows, their order and its other columns kept (indexes made outside
    // this are not); when its rows do not fit the new key, it keeps the old.
    void registeTable(const QString& table, const QString& primaryKey, const HvProperties& sample);
    // A registered table whose rows keep their rowid when saved again (an
    // update in place rather than a delete and insert): reading in rowid
    // order then gives the order the rows were first stored in.
    void keepRowsInPlace(const QString& table);
    const QString getPrimaryKey(const QString& table);
    const QString getReplaceSql(const QString& table);

    bool executeNonQuery(const QString& sql);
    bool executeNonQuery(const QString& sql, const QVariant& value);
    bool executeNonQuery(const QString& sql, const QList<QVariant>& values);

    bool remove(const QString& table, const QVariant& key);
    bool remove(const QString& table, const QList<QVariant>& keys);
    bool remove(const QString& table, const QString& column, const QVariant& value);
    bool clear(const QString& table);

    void initFile();
    QSqlDatabase getDB();
    static QString getFiledType(QVariant::Type type);

    // Names that go into SQL text unbound must pass these.
    static bool isValidIdentifier(const QString& name);
    static bool isValidDatabaseName(const QString& name);

private:
    using RowReader = std::function<void(const QVariantMap&)>;

    bool innerExecuteNonQuery(const QString& sql, const QList<QVariant>& values);
    // Copies the table into one made by `create`, in one transaction.
    bool rekeyTable(const QString& table, const QString& create, const QStringList& columns);
    // Runs one statement on this thread's connection; rows go to reader.
    bool run(const QString& sql, const QList<QVariant>& values, const RowReader& reader);
    bool execute(const QString& sql, const QList<QVariant>& values, QSqlQuery& query);
    // With a delete column, the matching rows are deleted first in the same transaction.
    bool saveMaps(const QString& table, const QList<QVariantMap>& rows, const QString& deleteColumn = QString(),
        const QVariant& deleteValue = QVariant());
    void checkInit();
    // checkInit() for reads: without the lock once it has run.
    void ensureInitialised();
    bool checkedTable(const QString& table) const;

    QString m_dbName;
    QString m_filePath;
    QReadWriteLock m_lock;
    QMap<QString, QString> m_tables;
    QMap<QString, QStringList> m_columns;
    bool m_recreate = false;
    bool m_newFile = false;
    std::atomic<bool> m_initialised { false };
    quint64 m_serial = 0;
};

template <typename T> bool SqliteDB::recordToObject(const QSqlRecord& record, T* target)
{
    QVariantMap map;
    for (int i = 0; i < record.count(); ++i)
        map.insert(record.fieldName(i), record.value(i));
    return mapToObject(map, target);
}

template <typename T> bool SqliteDB::mapToObject(const QVariantMap& row, T* target)
{
    if constexpr (std::is_same_v<T, QVariantMap>) {
        *target = row;
    } else if constexpr (std::is_base_of_v<IMapConvertible, T>) {
        target->loadMap(row);
    } else {
        try {
            QVariantHelper::convert(QVariant(row), target);
        } catch (const QString& error) {
            qCWarning(lcSqlite) << "SqliteDB row conversion:" << error;
            return false;
        }
    }
    return true;
}

template <typename T> bool SqliteDB::select(const QString& table, const QVariant& key, T* target)
{
    if (!checkedTable(table))
        return false;
    return executeQuery(QStringLiteral("select * from %1 where %2=?").arg(table, getPrimaryKey(table)), key, target);
}

template <typename T> bool SqliteDB::executeQuery(const QString& sql, const QVariant& value, T* target)
{
    return executeQuery(sql, QList<QVariant>{value}, target);
}

template <typename T> bool SqliteDB::executeQuery(const QString& sql, const QList<QVariant>& values, T* target)
{
    QWriteLocker locker(&m_lock);
    checkInit();
    bool first = true;
    return run(sql, values, [&](const QVariantMap& row) {
        if (first)
            mapToObject(row, target);
        first = false;
    });
}

template <typename T> bool SqliteDB::innerQuery(const QString& sql, const QList<QVariant>& values, QList<T>& rows)
{
    return innerQuery(sql, values, rows, [] { return T{}; });
}

template <typename T, typename Blank>
bool SqliteDB::innerQuery(const QString& sql, const QList<QVariant>& values, QList<T>& rows, Blank blank)
{
    // Each row is decoded in its place in the list, not copied into it; the
    // rows share the texts they repeat.
    SharedTexts sharing;
    return run(sql, values, [&](const QVariantMap& map) {
        rows.append(blank());
        mapToObject(map, &rows.last());
    });
}

template <typename T> bool SqliteDB::selectWhere(const QString& table, const QVariantMap& conditions, QList<T>& rows)
{
    if (!checkedTable(table))
        return false;
    QString sql = QStringLiteral("select * from %1 where 1=1").arg(table);
    QList<QVariant> values;
    for (auto it = conditions.cbegin(); it != conditions.cend(); ++it) {
        if (!isValidIdentifier(it.key())) {
            qCWarning(lcSqlite) << "SqliteDB.selectWhere refuses column name" << it.key();
            return false;
        }
        sql += QStringLiteral(" and ") + it.key() + QStringLiteral("=?");
        values << it.value();
    }
    ensureInitialised();
    return innerQuery(sql, values, rows);
}

template <typename T> bool SqliteDB::queryRows(const QString& sql, const QList<QVariant>& values, QList<T>& rows)
{
    ensureInitialised();
    return innerQuery(sql, values, rows);
}

template <typename T, typename Blank>
bool SqliteDB::queryRows(const QString& sql, const QList<QVariant>& values, QList<T>& rows, Blank blank)
{
    ensureInitialised();
    return innerQuery(sql, values, rows, blank);
}

template <typename T> bool SqliteDB::saveList(const QString& table, const QList<T*>& records)
{
    QList<QVariantMap> rows;
    rows.reserve(records.size());
    for (const T* record : records) {
        if (record)
            rows << record->toMap();
    }
    return saveMaps(table, rows);
}

template <typename T>
bool SqliteDB::replaceWhere(const QString& table, const QString& column, const QVariant& value, const QList<T*>& records)
{
    if (column.isEmpty() || !isValidIdentifier(column)) {
        qCWarning(lcSqlite) << "SqliteDB.replaceWhere refuses column name" << column;
        return false;
    }
    QList<QVariantMap> rows;
    rows.reserve(records.size());
    for (const T* record : records) {
        if (record)
            rows << record->toMap();
    }
    return saveMaps(table, rows, column, value);
}
