#include "SqliteDB.h"

#include "HvPaths.h"

#include <QAtomicInteger>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>
#include <QThreadStorage>
#include <QVector>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>

#include <sqlite3.h>

Q_LOGGING_CATEGORY(lcSqlite, "sqlite")

namespace {

QAtomicInteger<quint64> g_nextSerial(1);

// Set once exit() has begun: Qt's connection registry may already be gone,
// so connections are left to the process's end instead of being closed.
std::atomic_bool g_exiting { false };
std::once_flag g_exitHook;

constexpr int kMaxBoundKeys = 500;

// A reading statement with the shape of its rows: the row's keys (column
// names, values empty) and, in key order, the column each is read from.
// Worked out once, and again only when SQLite had to prepare the statement
// anew (a changed schema can change what "select *" returns).
struct ReadStatement
{
    sqlite3_stmt* statement = nullptr;
    QVariantMap row;
    QVector<int> columnAt;
    int prepares = -1;
};

// One open connection per store object and thread, with its prepared
// statements. Qt connections must stay on the thread that made them; they are
// closed when the thread ends or the store goes away.
// Statements that read rows run on SQLite itself: each value goes straight
// into the row handed to the reader, where Qt's result would first keep a
// copy of every value of the row.
struct ThreadConnection
{
    QString name;
    QHash<QString, QSqlQuery> statements;
    QHash<QString, ReadStatement> readers;
};

void finalizeReaders(ThreadConnection& c)
{
    for (const ReadStatement& reader : qAsConst(c.readers))
        sqlite3_finalize(reader.statement);
    c.readers.clear();
}

struct ThreadConnections
{
    QHash<quint64, ThreadConnection> bySerial;

    static void close(ThreadConnection& c)
    {
        if (g_exiting)
            return;
        // SQLite refuses to close a connection with statements left.
        finalizeReaders(c);
        c.statements.clear();
        {
            QSqlDatabase db = QSqlDatabase::database(c.name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(c.name);
    }

    ~ThreadConnections()
    {
        for (auto it = bySerial.begin(); it != bySerial.end(); ++it)
            close(it.value());
    }
};

QThreadStorage<ThreadConnections*> g_connections;

ThreadConnections& threadConnections()
{
    if (!g_connections.hasLocalData())
        g_connections.setLocalData(new ThreadConnections);
    return *g_connections.localData();
}

QString bindText(int count)
{
    return QStringLiteral("%1 bound").arg(count);
}

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

QString sqliteError(sqlite3* handle)
{
    return QString::fromUtf8(sqlite3_errmsg(handle));
}

// Binds as Qt's SQLite driver does, so that a value matches the same rows
// whichever path runs the statement.
int bindValue(sqlite3_stmt* statement, int index, const QVariant& value)
{
    if (value.isNull())
        return sqlite3_bind_null(statement, index);
    switch (value.userType()) {
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob(statement, index, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int(statement, index, value.toInt());
    case QMetaType::Double:
        return sqlite3_bind_double(statement, index, value.toDouble());
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    default: {
        QString text;
        if (value.userType() == QMetaType::QDateTime)
            text = value.toDateTime().toString(Qt::ISODateWithMs);
        else if (value.userType() == QMetaType::QTime)
            text = value.toTime().toString(QStringLiteral("hh:mm:ss.zzz"));
        else
            text = value.toString();
        return sqlite3_bind_text16(
            statement, index, text.utf16(), int(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    }
    }
}

// Text decoded from the stored UTF-8 by Qt: SQLite's own conversion to
// UTF-16 goes through a buffer of its own and is several times slower. Where
// the two could differ SQLite converts, as for Qt's driver: bytes that are no
// valid UTF-8 (Qt puts U+FFFD for them, SQLite does not always), U+FFFE and
// U+FFFF (SQLite makes them U+FFFD), and a leading byte order mark (Qt drops it).
QString columnText(sqlite3_stmt* statement, int column)
{
    const auto* utf8 = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const int size = sqlite3_column_bytes(statement, column);
    const bool byteOrderMark = size >= 3 && uchar(utf8[0]) == 0xef && uchar(utf8[1]) == 0xbb && uchar(utf8[2]) == 0xbf;
    if (utf8 && !byteOrderMark) {
        QString text = QString::fromUtf8(utf8, size);
        const ushort* c = text.utf16();
        const ushort* end = c + text.size();
        while (c != end && *c < 0xfffd)
            ++c;
        if (c == end)
            return text;
    }
    const auto* utf16 = static_cast<const QChar*>(sqlite3_column_text16(statement, column));
    return QString(utf16, sqlite3_column_bytes16(statement, column) / int(sizeof(QChar)));
}

// A column's value as Qt's SQLite driver gives it. setValue() reuses the
// variant of the previous row where it holds the same type.
void readColumn(sqlite3_stmt* statement, int column, QVariant& value)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        value.setValue(qlonglong(sqlite3_column_int64(statement, column)));
        break;
    case SQLITE_FLOAT:
        value.setValue(sqlite3_column_double(statement, column));
        break;
    case SQLITE_NULL:
        value = QVariant(QVariant::String);
        break;
    case SQLITE_BLOB:
        value.setValue(QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, column)),
            sqlite3_column_bytes(statement, column)));
        break;
    default:
        value.setValue(columnText(statement, column));
        break;
    }
}

// False once SQLite has prepared the statement anew since its shape was taken.
bool shapeIsCurrent(sqlite3_stmt* statement, const ReadStatement& shape)
{
    return shape.prepares == sqlite3_stmt_status(statement, SQLITE_STMTSTATUS_REPREPARE, 0);
}

void describe(sqlite3_stmt* statement, ReadStatement& shape)
{
    const int columns = sqlite3_column_count(statement);
    QStringList names;
    names.reserve(columns);
    for (int i = 0; i < columns; ++i)
        names << QString(static_cast<const QChar*>(sqlite3_column_name16(statement, i))).remove(QLatin1Char('"'));
    shape.row.clear();
    for (const QString& name : qAsConst(names))
        shape.row.insert(name, QVariant());
    // Of equal names the last column counts, as in Qt's record.
    shape.columnAt.clear();
    shape.columnAt.reserve(shape.row.size());
    for (auto it = shape.row.cbegin(); it != shape.row.cend(); ++it)
        shape.columnAt << names.lastIndexOf(it.key());
    shape.prepares = sqlite3_stmt_status(statement, SQLITE_STMTSTATUS_REPREPARE, 0);
}

// A stored column's declared type as SQLite's grammar allows one: words
// (none of them a keyword, which would start a constraint) and at most two
// numbers in brackets. Anything else is no type: the column is made anew
// without one rather than with text of the file's choosing.
QString declaredType(const QString& type)
{
    static const QRegularExpression grammar(QStringLiteral(
        "^[A-Za-z_][A-Za-z0-9_]*( +[A-Za-z_][A-Za-z0-9_]*)*"
        "( *\\( *[+-]?[0-9]+(\\.[0-9]+)? *(, *[+-]?[0-9]+(\\.[0-9]+)? *)?\\))?$"));
    const QString trimmed = type.trimmed();
    if (!grammar.match(trimmed).hasMatch())
        return QString();
    static const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
    for (auto it = word.globalMatch(trimmed); it.hasNext();) {
        const QByteArray w = it.next().captured().toLatin1();
        if (sqlite3_keyword_check(w.constData(), w.size()))
            return QString();
    }
    return trimmed;
}

} // namespace

SqliteDB::SqliteDB(const QString& dbName, bool recreate)
    : m_dbName(dbName)
    , m_recreate(recreate)
    , m_serial(g_nextSerial.fetchAndAddRelaxed(1))
{
    initFile();
}

SqliteDB::~SqliteDB()
{
    if (g_exiting || !g_connections.hasLocalData())
        return;
    ThreadConnections& connections = threadConnections();
    auto it = connections.bySerial.find(m_serial);
    if (it != connections.bySerial.end()) {
        ThreadConnections::close(it.value());
        connections.bySerial.erase(it);
    }
}

bool SqliteDB::isValidIdentifier(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

bool SqliteDB::isValidDatabaseName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return re.match(name).hasMatch();
}

bool SqliteDB::checkedTable(const QString& table) const
{
    if (isValidIdentifier(table))
        return true;
    qCWarning(lcSqlite) << "SqliteDB refuses table name" << table;
    return false;
}

void SqliteDB::initFile()
{
    if (m_dbName.isEmpty())
        return;
    if (!isValidDatabaseName(m_dbName)) {
        // The name becomes part of a path: no separators, no "..".
        qCWarning(lcSqlite) << "SqliteDB refuses database name" << m_dbName;
        return;
    }
    m_filePath = HvPaths::path(QStringLiteral("localdb/%1.db").arg(m_dbName));
    const QFileInfo info(m_filePath);
    if (m_recreate && info.exists()) {
        QFile::remove(m_filePath);
        QFile::remove(m_filePath + QStringLiteral("-wal"));
        QFile::remove(m_filePath + QStringLiteral("-shm"));
    }
    m_newFile = !QFile::exists(m_filePath);
    // The stores hold message history: the folder is private and files left
    // readable by an older version are narrowed.
    HvPaths::makePrivateDir(info.absolutePath());
    for (const char* side : { "", "-wal", "-shm", "-journal" }) {
        const QString sidePath = m_filePath + QLatin1String(side);
        if (QFile::exists(sidePath))
            HvPaths::makePrivateFile(sidePath);
    }
}

QSqlDatabase SqliteDB::getDB()
{
    ThreadConnections& connections = threadConnections();
    auto it = connections.bySerial.find(m_serial);
    if (it == connections.bySerial.end()) {
        ThreadConnection c;
        c.name = QStringLiteral("%1#%2#%3")
                     .arg(m_dbName)
                     .arg(m_serial)
                     .arg(reinterpret_cast<quintptr>(QThread::currentThreadId()), 0, 16);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), c.name);
        // Registered after the registry exists, so it runs before the
        // registry is destroyed at exit (exit handlers run in reverse).
        std::call_once(g_exitHook, [] { std::atexit([] { g_exiting = true; }); });
        db.setDatabaseName(m_filePath);
        // Other threads hold their own connections to the same file.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        it = connections.bySerial.insert(m_serial, c);
    }
    QSqlDatabase db = QSqlDatabase::database(it->name, false);
    // SQLite gives its -wal and -shm files the database file's mode, so a
    // new database file is made 0600 before SQLite opens it.
    if (!db.isOpen() && !QFile::exists(m_filePath))
        HvPaths::makePrivateFile(m_filePath);
    if (!db.isOpen() && db.open()) {
        QSqlQuery pragma(db);
        pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        pragma.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    }
    return db;
}

QString SqliteDB::getFiledType(QVariant::Type type)
{
    switch (type) {
    case QVariant::Bool:
    case QVariant::Int:
        return QStringLiteral("integer");
    case QVariant::UInt:
    case QVariant::LongLong:
    case QVariant::ULongLong:
        return QStringLiteral("bigint");
    case QVariant::Double:
        return QStringLiteral("float");
    case QVariant::Char:
    case QVariant::Map:
    case QVariant::List:
    case QVariant::String:
        return QStringLiteral("text");
    case QVariant::ByteArray:
    case QVariant::BitArray:
        return QStringLiteral("blob");
    default:
        return QString();
    }
}

void SqliteDB::checkInit()
{
    if (!m_initialised.load(std::memory_order_relaxed)) {
        initTables();
        // Publishes the tables' statements to reads that take no lock.
        m_initialised.store(true, std::memory_order_release);
    }
}

void SqliteDB::ensureInitialised()
{
    if (m_initialised.load(std::memory_order_acquire))
        return;
    QWriteLocker locker(&m_lock);
    checkInit();
}

void SqliteDB::registeTable(const QString& table, const QString& primaryKey, const HvProperties& sample)
{
    if (!checkedTable(table))
        return;
    QStringList keyColumns;
    for (const QString& part : primaryKey.split(QLatin1Char(','))) {
        if (!isValidIdentifier(part.trimmed())) {
            qCWarning(lcSqlite) << "SqliteDB refuses primary key" << primaryKey << "of" << table;
            return;
        }
        keyColumns << part.trimmed();
    }
    for (const HvProperty& p : sample) {
        if (!isValidIdentifier(p.key())) {
            qCWarning(lcSqlite) << "SqliteDB refuses column name" << p.key() << "of" << table;
            return;
        }
    }

    QList<QVariantMap> columns;
    innerQuery(QStringLiteral("PRAGMA table_info('%1')").arg(table), {}, columns);
    // The stored table's columns that the sample lacks, with their types,
    // and its primary key in order.
    QStringList extraColumns;
    bool extrasNameable = true;
    QMap<int, QString> storedKeyAt;
    if (!columns.isEmpty()) {
        QStringList existing;
        for (const QVariantMap& c : qAsConst(columns)) {
            const QString name = c.value(QStringLiteral("name")).toString();
            const QString type = c.value(QStringLiteral("type")).toString();
            existing << name;
            if (!sample.contains(name)) {
                extraColumns << (name + QLatin1Char(' ') + declaredType(type)).trimmed();
                extrasNameable = extrasNameable && isValidIdentifier(name);
            }
            if (c.value(QStringLiteral("pk")).toInt() > 0)
                storedKeyAt.insert(c.value(QStringLiteral("pk")).toInt(), name);
        }
        for (const HvProperty& p : sample) {
            if (!existing.contains(p.key()))
                innerExecuteNonQuery(QStringLiteral("ALTER TABLE '%1' ADD COLUMN '%2' %3")
                                         .arg(table, p.key(), getFiledType(p.value().type())),
                                     {});
        }
    }

    QString create = QStringLiteral("create table if not exists %1 (").arg(table);
    QString replace = QStringLiteral("replace into %1 (").arg(table);
    QString placeholders = QStringLiteral("(");
    QString keySet = QLatin1Char(',') + primaryKey + QLatin1Char(',');
    keySet.remove(QLatin1Char(' '));
    bool first = true;
    for (const HvProperty& p : sample) {
        if (!first) {
            create += QLatin1Char(',');
            replace += QLatin1Char(',');
            placeholders += QLatin1Char(',');
        }
        first = false;
        create += p.key() + QLatin1Char(' ') + getFiledType(p.value().type());
        if (keySet.contains(QLatin1Char(',') + p.key() + QLatin1Char(',')))
            create += QStringLiteral(" not null");
        replace += p.key();
        placeholders += QLatin1Char('?');
    }
    for (const QString& extra : qAsConst(extraColumns))
        create += QLatin1Char(',') + extra;
    create += QStringLiteral(",PRIMARY KEY(") + primaryKey + QStringLiteral("));");
    replace += QStringLiteral(") values ") + placeholders + QLatin1Char(')');

    QString key = primaryKey;
    const QStringList storedKey = storedKeyAt.values();
    if (!columns.isEmpty()
        && QSet<QString>(storedKey.cbegin(), storedKey.cend())
            != QSet<QString>(keyColumns.cbegin(), keyColumns.cend())) {
        QStringList copied = sample.keys();
        for (const QString& extra : qAsConst(extraColumns))
            copied << extra.section(QLatin1Char(' '), 0, 0);
        // Failing, the table keeps the key it has, and writes keep working.
        if (!(extrasNameable && rekeyTable(table, create, copied)) && !storedKey.isEmpty())
            key = storedKey.join(QLatin1Char(','));
    }

    m_tables.insert(table + QStringLiteral("_PRIMARY_KEY"), key);
    m_tables.insert(table + QStringLiteral("_REPLACE_SQL"), replace);
    m_columns.insert(table, sample.keys());

    if (columns.isEmpty())
        innerExecuteNonQuery(create, {});
}

bool SqliteDB::rekeyTable(const QString& table, const QString& create, const QStringList& columns)
{
    // A work table left in the file (by hand, or by a version that did not
    // work in one transaction) must not stop every later rebuild.
    QString old = table + QStringLiteral("_rekeyed");
    for (int n = 1; n < 100; ++n) {
        QList<QVariantMap> taken;
        innerQuery(QStringLiteral("select name from sqlite_master where name=?"), { old }, taken);
        if (taken.isEmpty())
            break;
        old = table + QStringLiteral("_rekeyed") + QString::number(n);
    }
    const QString list = columns.join(QLatin1Char(','));
    QSqlDatabase db = getDB();
    if (!db.isOpen() || !db.transaction()) {
        qCWarning(lcSqlite).noquote() << QStringLiteral("SqliteDB cannot change the key of %1").arg(table);
        return false;
    }
    // The rowids come along: rows kept in place are read in their order.
    const bool ok = innerExecuteNonQuery(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(table, old), {})
        && innerExecuteNonQuery(create, {})
        && innerExecuteNonQuery(
            QStringLiteral("insert into %1 (rowid,%2) select rowid,%2 from %3").arg(table, list, old), {})
        && innerExecuteNonQuery(QStringLiteral("DROP TABLE %1").arg(old), {}) && db.commit();
    if (!ok) {
        db.rollback();
        qCWarning(lcSqlite).noquote() << QStringLiteral("SqliteDB cannot change the key of %1").arg(table);
    }
    return ok;
}

void SqliteDB::keepRowsInPlace(const QString& table)
{
    const QString primaryKey = m_tables.value(table + QStringLiteral("_PRIMARY_KEY"));
    const QStringList columns = m_columns.value(table);
    if (primaryKey.isEmpty() || columns.isEmpty())
        return;
    QStringList keys;
    for (const QString& part : primaryKey.split(QLatin1Char(',')))
        keys << part.trimmed();
    QStringList updates;
    for (const QString& column : columns) {
        if (!keys.contains(column))
            updates << QStringLiteral("%1=excluded.%1").arg(column);
    }
    QStringList placeholders;
    for (int i = 0; i < columns.size(); ++i)
        placeholders << QStringLiteral("?");
    QString sql = QStringLiteral("insert into %1 (%2) values (%3) on conflict(%4) do ")
                      .arg(table, columns.join(QLatin1Char(',')), placeholders.join(QLatin1Char(',')),
                          keys.join(QLatin1Char(',')));
    sql += updates.isEmpty() ? QStringLiteral("nothing")
                             : QStringLiteral("update set ") + updates.join(QLatin1Char(','));
    m_tables.insert(table + QStringLiteral("_REPLACE_SQL"), sql);
}

const QString SqliteDB::getPrimaryKey(const QString& table)
{
    {
        QWriteLocker locker(&m_lock);
        checkInit();
    }
    return m_tables.value(table + QStringLiteral("_PRIMARY_KEY"));
}

const QString SqliteDB::getReplaceSql(const QString& table)
{
    {
        QWriteLocker locker(&m_lock);
        checkInit();
    }
    return m_tables.value(table + QStringLiteral("_REPLACE_SQL"));
}

bool SqliteDB::executeNonQuery(const QString& sql)
{
    return executeNonQuery(sql, QList<QVariant>());
}

bool SqliteDB::executeNonQuery(const QString& sql, const QVariant& value)
{
    return executeNonQuery(sql, QList<QVariant>{value});
}

bool SqliteDB::executeNonQuery(const QString& sql, const QList<QVariant>& values)
{
    QWriteLocker locker(&m_lock);
    checkInit();
    return innerExecuteNonQuery(sql, values);
}

bool SqliteDB::innerExecuteNonQuery(const QString& sql, const QList<QVariant>& values)
{
    return run(sql, values, RowReader());
}

namespace {

// Reads rows on SQLite itself, statements prepared once per connection.
bool readRows(sqlite3* handle, QHash<QString, ReadStatement>& statements, const QString& sql,
    const QList<QVariant>& values, const std::function<void(const QVariantMap&)>& reader)
{
    const auto fail = [&](const QString& error) {
        qCCritical(lcSqlite).noquote() << QStringLiteral("SqliteDB.execute SQL--(%1) PARAMS--(%2) ERROR--(%3)")
                                              .arg(sql, bindText(values.size()), error);
        return false;
    };
    auto cached = statements.find(sql);
    // Held by value: a reader may add statements to the cache while its
    // rows are read.
    ReadStatement shape = cached != statements.end() ? cached.value() : ReadStatement();
    // A reader that runs this statement again while its rows are read gets
    // a statement of its own.
    bool transient = false;
    if (!shape.statement || sqlite3_stmt_busy(shape.statement)) {
        sqlite3_stmt* prepared = nullptr;
        const void* tail = nullptr;
        if (sqlite3_prepare16_v2(handle, sql.utf16(), int(sql.size() * sizeof(QChar)), &prepared, &tail)
                != SQLITE_OK
            || !prepared) {
            sqlite3_finalize(prepared);
            return fail(sqliteError(handle));
        }
        // One statement per call, as Qt's driver has it.
        if (tail && !QString(static_cast<const QChar*>(tail)).trimmed().isEmpty()) {
            sqlite3_finalize(prepared);
            return fail(QStringLiteral("Unable to execute multiple statements at a time"));
        }
        transient = shape.statement != nullptr;
        shape = ReadStatement();
        shape.statement = prepared;
        if (!transient)
            statements.insert(sql, shape);
    }
    sqlite3_stmt* statement = shape.statement;
    const auto done = [&](bool ok) {
        if (transient) {
            sqlite3_finalize(statement);
        } else {
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
        }
        return ok;
    };
    const int parameters = sqlite3_bind_parameter_count(statement);
    if (parameters != values.size())
        return done(fail(QStringLiteral("%1 values for %2 parameters").arg(values.size()).arg(parameters)));
    for (int i = 0; i < values.size(); ++i) {
        if (bindValue(statement, i + 1, values.at(i)) != SQLITE_OK)
            return done(fail(sqliteError(handle)));
    }

    // One map whose values are overwritten in place per row: no node is
    // allocated unless a reader kept the previous row. The shape is checked
    // once a row is there: SQLite prepares anew on the first step.
    QVariantMap row;
    bool first = true;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        if (first) {
            first = false;
            if (!shapeIsCurrent(statement, shape)) {
                describe(statement, shape);
                if (!transient)
                    statements.insert(sql, shape);
            }
            row = shape.row;
        }
        int k = 0;
        for (auto it = row.begin(); it != row.end(); ++it, ++k)
            readColumn(statement, shape.columnAt.at(k), it.value());
        reader(row);
    }
    if (step != SQLITE_DONE)
        return done(fail(sqliteError(handle)));
    qCDebug(lcSqlite).noquote() << QStringLiteral("SqliteDB.execute SQL(%1) PARAMS(%2) success")
                                       .arg(sql, bindText(values.size()));
    return done(true);
}

} // namespace

bool SqliteDB::run(const QString& sql, const QList<QVariant>& values, const RowReader& reader)
{
    if (m_filePath.isEmpty())
        return false;
    QSqlDatabase db = getDB();
    if (!db.isOpen())
        return false;
    ThreadConnection& connection = threadConnections().bySerial[m_serial];
    if (reader) {
        if (sqlite3* handle = sqliteHandle(db))
            return readRows(handle, connection.readers, sql, values, reader);
    }
    auto it = connection.statements.find(sql);
    if (it == connection.statements.end()) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.prepare(sql)) {
            qCCritical(lcSqlite).noquote() << QStringLiteral("SqliteDB.execute SQL--(%1) PARAMS--(%2) ERROR--(%3)")
                                                  .arg(sql, bindText(values.size()), query.lastError().text());
            return false;
        }
        it = connection.statements.insert(sql, query);
    }
    QSqlQuery& query = it.value();
    const bool ok = execute(sql, values, query);
    if (ok && reader) {
        // One map whose values are overwritten in place per row: no node is
        // allocated unless a reader kept the previous row.
        const QSqlRecord fields = query.record();
        QStringList names;
        QVariantMap row;
        for (int i = 0; i < fields.count(); ++i) {
            names << fields.fieldName(i);
            row.insert(names.last(), QVariant());
        }
        QVector<int> columnAt;
        columnAt.reserve(row.size());
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            columnAt << names.lastIndexOf(it.key());
        while (query.next()) {
            int k = 0;
            for (auto it = row.begin(); it != row.end(); ++it, ++k)
                it.value() = query.value(columnAt.at(k));
            reader(row);
        }
    }
    query.finish();
    return ok;
}

bool SqliteDB::execute(const QString& sql, const QList<QVariant>& values, QSqlQuery& query)
{
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    const bool ok = query.exec();
    // Values stay out of the log: they hold passwords and message bodies.
    if (ok)
        qCDebug(lcSqlite).noquote() << QStringLiteral("SqliteDB.execute SQL(%1) PARAMS(%2) success")
                                           .arg(sql, bindText(values.size()));
    else
        qCCritical(lcSqlite).noquote() << QStringLiteral("SqliteDB.execute SQL--(%1) PARAMS--(%2) ERROR--(%3)")
                                              .arg(sql, bindText(values.size()), query.lastError().text());
    return ok;
}

bool SqliteDB::save(const QString& table, const IMapConvertible& record)
{
    return save(table, QVariant(record.toMap()));
}

bool SqliteDB::save(const QString& table, const QVariant& record)
{
    if (!checkedTable(table))
        return false;
    const QString sql = getReplaceSql(table);
    const QVariantMap map = record.toMap();
    QList<QVariant> values;
    for (const QString& column : m_columns.value(table))
        values << map.value(column);
    return executeNonQuery(sql, values);
}

bool SqliteDB::remove(const QString& table, const QVariant& key)
{
    if (!checkedTable(table))
        return false;
    return executeNonQuery(QStringLiteral("delete from %1 where %2=?").arg(table, getPrimaryKey(table)), key);
}

bool SqliteDB::remove(const QString& table, const QList<QVariant>& keys)
{
    if (keys.isEmpty())
        return true;
    if (keys.size() == 1)
        return remove(table, keys.first());
    if (!checkedTable(table))
        return false;
    // Keys are bound as they are: text keys stay text. Chunks stay well
    // below SQLite's limit on bound values.
    const QString head = QStringLiteral("delete from %1 where %2 in (").arg(table, getPrimaryKey(table));
    bool ok = true;
    for (int start = 0; start < keys.size(); start += kMaxBoundKeys) {
        const QList<QVariant> chunk = keys.mid(start, kMaxBoundKeys);
        QString sql = head;
        for (int i = 0; i < chunk.size(); ++i)
            sql += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
        sql += QLatin1Char(')');
        ok = executeNonQuery(sql, chunk) && ok;
    }
    return ok;
}

bool SqliteDB::remove(const QString& table, const QString& column, const QVariant& value)
{
    if (!checkedTable(table))
        return false;
    if (!isValidIdentifier(column)) {
        qCWarning(lcSqlite) << "SqliteDB.remove refuses column name" << column;
        return false;
    }
    return executeNonQuery(QStringLiteral("delete from %1 where %2=?").arg(table, column), value);
}

bool SqliteDB::clear(const QString& table)
{
    if (!checkedTable(table))
        return false;
    return executeNonQuery(QStringLiteral("delete from %1").arg(table));
}

QString SqliteDB::escape(const QString& text)
{
    static const QString special = QStringLiteral("%_/[]&()");
    QString out;
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        if (special.contains(c)) {
            out += QLatin1Char('/');
            out += c;
        } else if (c == QLatin1Char('\'')) {
            out += QStringLiteral("''");
        } else {
            out += c;
        }
    }
    return out;
}

void SqliteDB::appendEscape(QString& sql)
{
    sql += QStringLiteral(" escape '/'");
}

bool SqliteDB::saveMaps(
    const QString& table, const QList<QVariantMap>& rows, const QString& deleteColumn, const QVariant& deleteValue)
{
    if (rows.isEmpty() && deleteColumn.isEmpty())
        return true;
    if (!checkedTable(table))
        return false;
    QElapsedTimer timer;
    timer.start();
    QWriteLocker locker(&m_lock);
    checkInit();
    const QString sql = m_tables.value(table + QStringLiteral("_REPLACE_SQL"));
    const QStringList columns = m_columns.value(table);
    QString failure;
    QSqlDatabase db;
    if (m_filePath.isEmpty() || sql.isEmpty()) {
        failure = QStringLiteral("no such table");
    } else {
        db = getDB();
        if (!db.isOpen())
            failure = db.lastError().text().isEmpty() ? QStringLiteral("database not open") : db.lastError().text();
        else if (!db.transaction())
            failure = db.lastError().text();
    }
    if (failure.isEmpty() && !deleteColumn.isEmpty()) {
        QSqlQuery removal(db);
        if (!removal.prepare(QStringLiteral("delete from %1 where %2=?").arg(table, deleteColumn)))
            failure = removal.lastError().text();
        removal.addBindValue(deleteValue);
        if (failure.isEmpty() && !removal.exec())
            failure = removal.lastError().text();
        removal.finish();
        if (!failure.isEmpty())
            db.rollback();
    }
    if (failure.isEmpty()) {
        QSqlQuery query(db);
        if (!query.prepare(sql))
            failure = query.lastError().text();
        for (int r = 0; failure.isEmpty() && r < rows.size(); ++r) {
            for (int i = 0; i < columns.size(); ++i)
                query.bindValue(i, rows.at(r).value(columns.at(i)));
            if (!query.exec())
                failure = query.lastError().text();
        }
        query.finish();
        if (failure.isEmpty() && !db.commit())
            failure = db.lastError().text();
        if (!failure.isEmpty())
            db.rollback();
    }
    if (failure.isEmpty())
        qCInfo(lcSqlite).noquote() << QStringLiteral("Info: SqliteDB.saveList %1 success").arg(table);
    else
        qCCritical(lcSqlite).noquote() << QStringLiteral("Error: SqliteDB.saveList %1 %2 %3").arg(table, sql, failure);
    qCDebug(lcSqlite).noquote() << QStringLiteral("%1条数据写入%2耗时：%3ms").arg(rows.size()).arg(table).arg(timer.elapsed());
    return failure.isEmpty();
}
