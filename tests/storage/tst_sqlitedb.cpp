/*
 * Drives a SQLite-backed store through a subclass whose tables the test picks, and compares what
 * it does with what the file holds. Expected results come from the store's own reads, from a
 * separate connection opened with Qt's SQLite driver, and from file modes on disk. QtTest calls
 * init() and cleanup() around each test function and data row, so a database name need only be
 * distinct within one run of a test. Tests about upgrades let one store go out of scope, then open
 * another of the same name to see what the file kept. Expected log messages are announced before
 * the call that logs them.
 */
#include "BusyWaitWatch.h"
#include "SqliteDB.h"
#include "TestHome.h"
#include "ValueObject.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtConcurrent>
#include <QDeadlineTimer>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A store whose tables the test chooses; protected operations made reachable.
class TestStore : public SqliteDB
{
public:
    // One table to register. The key is SQL text, either one column such as "id" or a list such as
    // "room, id"; the sample gives the columns by its keys and their declared types by the types
    // of its values.
    struct Table
    {
        QString name;
        QString key;
        HvProperties sample;
    };

    // The base is constructed before m_tables, and a virtual call made in the base constructor
    // would not reach this class. The table list therefore only works because initTables() runs
    // later, on the store's first use.
    TestStore(const QString& name, QList<Table> tables, bool recreate = false)
        : SqliteDB(name, recreate), m_tables(std::move(tables))
    {
    }

    using SqliteDB::clear;
    using SqliteDB::executeNonQuery;
    using SqliteDB::getPrimaryKey;
    using SqliteDB::getReplaceSql;
    using SqliteDB::remove;

    // Counts the runs of initTables(), so that a test can show that several operations on one
    // store register the tables once.
    int initCount = 0;

protected:
    // Registers the tables in list order. qAsConst keeps the loop from detaching the shared list.
    void initTables() override
    {
        ++initCount;
        for (const Table& t : qAsConst(m_tables))
            registeTable(t.name, t.key, t.sample);
    }

private:
    // Read on the first use of the store rather than at construction, so it has to keep its
    // contents until then.
    QList<Table> m_tables;
};

// A plain record for the store: toMap() feeds a save and loadMap() takes a row that was read. The
// map keys are column names and have to match those of messageSample().
struct Message : public IMapConvertible
{
    QString id;
    QString body;
    // Starts at 0, so a message saved without a time stores a defined number.
    qint64 time = 0;

    QVariantMap toMap() const override { return {{"id", id}, {"body", body}, {"time", time}}; }
    // Overwrites all three fields: a column that is missing or NULL leaves an empty text or 0, not
    // the former value. A record that keeps its old content after a select was thus not loaded at
    // all.
    void loadMap(const QVariantMap& map) override
    {
        id = map.value("id").toString();
        body = map.value("body").toString();
        time = map.value("time").toLongLong();
    }
};

// Only the keys and the value types matter here. QVariantMap sorts its keys, so the columns come
// out as body, id, time, the order the tests expect in the replace statement.
HvProperties messageSample()
{
    return HvProperties(QVariantMap{{"id", QString()}, {"body", QString()}, {"time", qint64(0)}});
}

// Column name -> declared type, read straight from the file.
QMap<QString, QString> columnTypes(const QString& file, const QString& table)
{
    // Stays empty when the file cannot be opened. A column declared without a type is present with
    // an empty text, which callers can tell from a missing column by comparing whole maps.
    QMap<QString, QString> out;
    {
        // The inner block ends the life of the query and the handle before removeDatabase(), which
        // needs the connection to be out of use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "inspect");
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("PRAGMA table_info('%1')").arg(table));
            while (q.next())
                out.insert(q.value("name").toString(), q.value("type").toString().toLower());
        }
    }
    QSqlDatabase::removeDatabase("inspect");
    return out;
}

// Filled by captureSqlite(), which as a plain function pointer has no object to keep its state in.
// No lock guards the list, so capture while one thread is logging.
QStringList g_sqliteLines;
// The handler that was active before the capture; it gets the messages of other categories and is
// put back afterwards.
QtMessageHandler g_previous = nullptr;
// Takes the messages of the "sqlite" category out of the output and passes the rest on, so that
// QtTest's own handling goes on working during the capture.
void captureSqlite(QtMsgType type, const QMessageLogContext& ctx, const QString& msg)
{
    // The category pointer may be null, so it is tested before a QByteArray is compared with it.
    if (ctx.category && QByteArray(ctx.category) == "sqlite")
        g_sqliteLines << msg;
    else if (g_previous)
        g_previous(type, ctx, msg);
}

} // namespace

// A process-wide owner of a store, made before any connection as the
// platform's singletons are; deleted by the exit routines.
std::unique_ptr<SqliteDB> g_heldStore;

// QtTest runs the private slots in the order they are declared, so moving a declaration moves the
// test. A slot whose name ends in _data fills the rows for the slot of the same name without that
// ending.
class TestSqliteDB : public QObject
{
    Q_OBJECT

private slots:
    // Has to come before a store is made, since the tests expect database files under this home.
    void init() { m_home = std::make_unique<TestHome>(); }
    // Runs after the test function has returned, when the stores it held as locals are already
    // destroyed.
    void cleanup() { m_home.reset(); }

    // First: the forked process must not inherit pool threads it would wait for at exit.
    void exitWithAStoreStillHeldEndsCleanly();
    void createsFileAndTablesOnce();
    void columnTypesFollowTheSample();
    void addsMissingColumnsToAnOlderFile();
    void replaceSelectAndRemove();
    void bindsByColumnName();
    void selectWhereMatchesEveryCondition();
    void readsValuesAsQtDriverDoes();
    void readsTextAsQtDriverDoes();
    void readFollowsAChangedTable();
    void readRefusesStackedStatements();
    void recordMayQueryWhileItLoads();
    void recordsOfOneReadKeepTheirOwnTexts();
    void removeByKeyList();
    void removeByTextKeyList();
    void databaseFilesArePrivate();
    void compositeKeyAllowsOnlyColumnDeletes();
    void tableStoredUnderAnotherKeyTakesTheDeclaredOne_data();
    void tableStoredUnderAnotherKeyTakesTheDeclaredOne();
    void escapesLikePatterns_data();
    void escapesLikePatterns();
    void refusesBadNames_data();
    void refusesBadNames();
    void logsNoValues();
    void concurrentWritersLoseNothing();
    void readsDoNotWaitForAWriteOnABusyFile();
    void propertiesKeepFirstPosition();

private:
    std::unique_ptr<TestHome> m_home;
};

// Follows one file through three stores: the first creates it, the second finds it with its row,
// and the third asks for it to be made anew.
void TestSqliteDB::createsFileAndTablesOnce()
{
    const QString file = m_home->filePath("localdb/msgs.db");
    {
        TestStore store("msgs", {{"message", "id", messageSample()}});
        // Already true although no file exists yet; the answer does not wait for the first
        // operation.
        QVERIFY(store.isNewFileCreated());
        QCOMPARE(store.filePath(), file);
        // Construction leaves the disk alone here. The getReplaceSql() call that follows is the
        // first to need the table, and with it the file appears.
        QVERIFY(!QFile::exists(file));
        // The columns stand in the sorted order of the sample's keys, with no special place for
        // the key column.
        QCOMPARE(store.getReplaceSql("message"), QStringLiteral("replace into message (body,id,time) values (?,?,?)"));
        QVERIFY(QFile::exists(file));
        Message m;
        m.id = "m1";
        QVERIFY(store.save("message", m));
        QCOMPARE(store.initCount, 1);
        QCOMPARE(store.getPrimaryKey("message"), QStringLiteral("id"));
        // An unknown table gives a null text as its key, which QCOMPARE treats as equal to an
        // empty one.
        QCOMPARE(store.getPrimaryKey("nosuchtable"), QString());
    }
    TestStore again("msgs", {{"message", "id", messageSample()}});
    QVERIFY(!again.isNewFileCreated());
    Message read;
    QVERIFY(again.select("message", "m1", &read));
    QCOMPARE(read.id, QStringLiteral("m1"));

    // With recreate set the store counts as new even though msgs.db exists from the steps above.
    TestStore recreated("msgs", {{"message", "id", messageSample()}}, true);
    QVERIFY(recreated.isNewFileCreated());
}

void TestSqliteDB::columnTypesFollowTheSample()
{
    // Each value is inserted with its exact C++ type because the type decides the column: 1 is an
    // int and gives integer, while 1u is unsigned and gives bigint like the 64-bit types. A string
    // list and a date-time give a column without a declared type.
    HvProperties sample;
    sample.insert("b", true);
    sample.insert("i", 1);
    sample.insert("u", 1u);
    sample.insert("ll", qint64(1));
    sample.insert("ull", quint64(1));
    sample.insert("d", 1.5);
    sample.insert("s", QString());
    sample.insert("m", QVariantMap());
    sample.insert("l", QVariantList());
    sample.insert("ba", QByteArray());
    sample.insert("sl", QStringList());
    sample.insert("dt", QDateTime());
    sample.insert("k", QString());
    {
        TestStore store("types", {{"t", "k", sample}});
        // The statement touches no table. It is there to make the store open the file and create
        // its tables before the file is inspected.
        QVERIFY(store.executeNonQuery("select 1"));
    }
    const auto types = columnTypes(m_home->filePath("localdb/types.db"), "t");
    const QMap<QString, QString> expected{{"b", "integer"}, {"i", "integer"}, {"u", "bigint"}, {"ll", "bigint"},
                                          {"ull", "bigint"}, {"d", "float"},    {"s", "text"},   {"m", "text"},
                                          {"l", "text"},     {"ba", "blob"},    {"sl", ""},      {"dt", ""},
                                          {"k", "text"}};
    QCOMPARE(types, expected);
}

// Writes a row under a sample without "time", then opens the same file with a sample that has it.
// The table has to gain the column and keep the old row.
void TestSqliteDB::addsMissingColumnsToAnOlderFile()
{
    const HvProperties v1(QVariantMap{{"id", QString()}, {"body", QString()}});
    {
        TestStore store("upgrade", {{"message", "id", v1}});
        QVERIFY(store.save("message", QVariant(QVariantMap{{"id", "old"}, {"body", "kept"}})));
    }
    TestStore store("upgrade", {{"message", "id", messageSample()}});
    Message m;
    m.id = "new";
    m.body = "b";
    // Larger than 32 bits can hold, so reading it back unchanged shows that the added column and
    // the binding keep the full width.
    m.time = 1700000000123;
    QVERIFY(store.save("message", m));

    const auto types = columnTypes(m_home->filePath("localdb/upgrade.db"), "message");
    QCOMPARE(types.value("time"), QStringLiteral("bigint"));
    QVariantMap old;
    QVERIFY(store.select("message", "old", &old));
    QCOMPARE(old.value("body").toString(), QStringLiteral("kept"));
    // The column is part of the row that was read, but the older row holds NULL in it, not the 0
    // of the sample.
    QVERIFY(old.contains("time"));
    QVERIFY(old.value("time").isNull());
    Message back;
    QVERIFY(store.select("message", "new", &back));
    QCOMPARE(back.time, Q_INT64_C(1700000000123));
}

void TestSqliteDB::replaceSelectAndRemove()
{
    TestStore store("crud", {{"message", "id", messageSample()}});
    Message m;
    m.id = "a";
    m.body = "first";
    QVERIFY(store.save("message", m));
    // The id stays "a", so the second save replaces the first row instead of adding one; the count
    // of 1 below depends on that.
    m.body = "second";
    QVERIFY(store.save("message", m));
    QList<Message> all;
    QVERIFY(store.selectWhere("message", {}, all));
    QCOMPARE(all.size(), 1);
    QCOMPARE(all.first().body, QStringLiteral("second"));

    Message untouched;
    untouched.body = "unchanged";
    // True means that the query ran, not that a row was found. With no match the record is not
    // loaded, as loadMap() would have emptied body.
    QVERIFY(store.select("message", "absent", &untouched));
    QCOMPARE(untouched.body, QStringLiteral("unchanged"));

    QVERIFY(store.remove("message", QVariant("a")));
    all.clear();
    QVERIFY(store.selectWhere("message", {}, all));
    QVERIFY(all.isEmpty());

    // The body is still "second" from above, so both rows match the delete by column that follows.
    for (const char* id : {"x", "y"}) {
        m.id = id;
        QVERIFY(store.save("message", m));
    }
    // Naming a column makes this a delete by that column's value, which may take several rows,
    // here x and y.
    QVERIFY(store.remove("message", QString("body"), QVariant("second")));
    all.clear();
    QVERIFY(store.selectWhere("message", {}, all));
    QVERIFY(all.isEmpty());

    // The record still has id "y", so the table holds one row for clear() to remove.
    QVERIFY(store.save("message", m));
    QVERIFY(store.clear("message"));
    all.clear();
    QVERIFY(store.selectWhere("message", {}, all));
    QVERIFY(all.isEmpty());
}

void TestSqliteDB::bindsByColumnName()
{
    TestStore store("binding", {{"message", "id", messageSample()}});
    // "body" is missing; "aaa" and "zzz" are extra keys that would shift values
    // if they were bound in map order.
    QVERIFY(store.save("message", QVariant(QVariantMap{{"aaa", "x"}, {"id", "m"}, {"time", 42}, {"zzz", "y"}})));
    QVariantMap row;
    QVERIFY(store.select("message", "m", &row));
    QCOMPARE(row.value("id").toString(), QStringLiteral("m"));
    QCOMPARE(row.value("time").toLongLong(), 42);
    // Bound by position, the sorted map keys aaa, id, time would meet the columns body, id, time
    // and put "x" here. Bound by name, the column without a value stays NULL.
    QVERIFY(row.value("body").isNull());
    // Keys that are no column are dropped; they neither fail the save nor widen the table.
    QVERIFY(!row.contains("aaa"));
}

void TestSqliteDB::selectWhereMatchesEveryCondition()
{
    TestStore store("where", {{"message", "id", messageSample()}});
    // Neither condition alone singles out a row: body "hi" fits 1 and 2, time 2 fits 2 and 3. Only
    // both together leave row 2, so conditions joined by "or" would return three rows.
    const QList<QVariantMap> rows{{{"id", "1"}, {"body", "hi"}, {"time", 1}},
                                  {{"id", "2"}, {"body", "hi"}, {"time", 2}},
                                  {{"id", "3"}, {"body", "yo"}, {"time", 2}}};
    for (const QVariantMap& r : rows)
        QVERIFY(store.save("message", QVariant(r)));
    QList<QVariantMap> found;
    QVERIFY(store.selectWhere("message", {{"body", "hi"}, {"time", 2}}, found));
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().value("id").toString(), QStringLiteral("2"));
    found.clear();
    QVERIFY(store.selectWhere("message", {{"body", "hi"}}, found));
    QCOMPARE(found.size(), 2);
}

void TestSqliteDB::readsValuesAsQtDriverDoes()
{
    // Every storage class, an empty text and NULLs, matched by bound values
    // of each kind: the store's rows equal, value and type, what Qt's own
    // driver reads from the file.
    TestStore store("types",
        {{"kinds", "id",
            HvProperties(QVariantMap{{"id", QString()}, {"n", 0}, {"big", qint64(0)}, {"real", 0.0},
                {"text", QString()}, {"raw", QByteArray()}, {"flag", false}})}});
    // Row a fills every column, row b leaves out big, real, raw and flag, and row c has nothing
    // but its id. The columns left out are stored as NULL.
    const QList<QVariantMap> rows{
        {{"id", "a"}, {"n", 7}, {"big", qint64(1) << 40}, {"real", 2.5}, {"text", QStringLiteral("轴承 6204")},
            {"raw", QByteArray("\0\x01\xff", 3)}, {"flag", true}},
        {{"id", "b"}, {"n", -1}, {"text", QStringLiteral("")}},
        {{"id", "c"}},
    };
    for (const QVariantMap& row : rows)
        QVERIFY(store.save("kinds", QVariant(row)));

    // The number 7 is bound once as int and once as uint, and both have to find row a. The empty
    // text has to find row b but not row c, whose text is NULL.
    const QList<QPair<QString, QVariant>> conditions{
        {"id", QStringLiteral("a")}, {"n", 7}, {"big", qint64(1) << 40}, {"real", 2.5}, {"flag", true},
        {"raw", QByteArray("\0\x01\xff", 3)}, {"n", uint(7)}, {"text", QStringLiteral("")}};
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "types-direct");
    db.setDatabaseName(store.filePath());
    QVERIFY(db.open());
    // Runs the same condition through the store and through a plain QSqlQuery, then compares the
    // rows column by column.
    for (const auto& condition : conditions) {
        QList<QVariantMap> ours;
        QVERIFY(store.selectWhere("kinds", {{condition.first, condition.second}}, ours));
        QSqlQuery query(db);
        QVERIFY(query.prepare(QStringLiteral("select * from kinds where %1=? order by id").arg(condition.first)));
        query.addBindValue(condition.second);
        QVERIFY(query.exec());
        QList<QVariantMap> theirs;
        while (query.next()) {
            QVariantMap row;
            for (int i = 0; i < query.record().count(); ++i)
                row.insert(query.record().fieldName(i), query.value(i));
            theirs << row;
        }
        // Without this check two empty results would agree and the condition would have tested
        // nothing.
        QVERIFY2(!theirs.isEmpty(), qPrintable(condition.first));
        QCOMPARE(ours.size(), theirs.size());
        for (int r = 0; r < ours.size(); ++r) {
            QCOMPARE(ours.at(r).keys(), theirs.at(r).keys());
            for (const QString& column : theirs.at(r).keys()) {
                const QVariant mine = ours.at(r).value(column);
                const QVariant qt = theirs.at(r).value(column);
                // Comparing with == is not enough: QVariant may find values of different numeric
                // types equal, and a null QString equals an empty one. Type and nullness are
                // therefore checked on their own.
                QVERIFY2(mine.userType() == qt.userType() && mine == qt && mine.isNull() == qt.isNull(),
                    qPrintable(QStringLiteral("%1.%2: %3 vs %4").arg(condition.first, column, mine.toString(),
                        qt.toString())));
            }
        }
    }
    db.close();
    // Drops the last handle to the connection, which removeDatabase() needs; the queries ended
    // with their loop passes.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("types-direct");

    // A null value matches nothing, as "= NULL" does.
    QList<QVariantMap> none;
    // A null QString is bound as NULL, unlike the empty text above that found row b. Row c holds
    // NULL in this column and is still not returned.
    QVERIFY(store.selectWhere("kinds", {{"text", QString()}}, none));
    QVERIFY(none.isEmpty());
}

void TestSqliteDB::readsTextAsQtDriverDoes()
{
    // Stored text is decoded by Qt where that gives what SQLite's own
    // conversion gives; the rest (bytes that are no valid UTF-8, a leading
    // byte order mark, surrogates left unpaired) must still read as Qt's
    // driver reads them.
    TestStore store("texts", {{"t", "id", HvProperties(QVariantMap{{"id", QString()}, {"text", QString()}})}});
    // The first item of each pair is the row's id and names the case in a failure message. The
    // "nul" text is given its length of 3, because otherwise it would end at the zero inside it.
    const QList<QPair<QString, QString>> bound{
        {"empty", QStringLiteral("")},
        {"ascii", QStringLiteral("plain text, long enough to pass the vector path of a decoder")},
        {"cjk", QStringLiteral("请报价 轴承 6204-2RS 数量 12")},
        {"emoji", QStringLiteral("ok \U0001F44D")},
        {"replacement", QStringLiteral("a") + QChar(QChar::ReplacementCharacter) + QStringLiteral("b")},
        {"lowsurrogate", QStringLiteral("x") + QChar(0xdc00) + QStringLiteral("y")},
        {"highsurrogate", QStringLiteral("end") + QChar(0xd800)},
        {"nul", QString::fromUtf16(u"a\0b", 3)},
    };
    for (const auto& row : bound)
        QVERIFY(store.save("t", QVariant(QVariantMap{{"id", row.first}, {"text", row.second}})));
    // Bytes no UTF-16 value writes: invalid, overlong, cut short, a leading
    // byte order mark (SQLite drops one from bound text), a lone surrogate,
    // a continuation byte alone; and U+FFFE, U+FFFF, which SQLite replaces.
    const QStringList raw{"x'61ff62'", "x'c0af'", "x'e4bd'", "x'efbbbf41'", "x'eda080'", "x'4180'", "x'efbfbe'",
        "x'efbfbf'"};
    // Casting a blob literal to text keeps its bytes as they are, which binding a QString could
    // not do. The rows get the ids raw0 to raw7.
    for (int i = 0; i < raw.size(); ++i)
        QVERIFY(store.executeNonQuery(
            QStringLiteral("insert into t (id, text) values ('raw%1', cast(%2 as text))").arg(i).arg(raw.at(i))));

    QList<QVariantMap> ours;
    QVERIFY(store.queryRows("select * from t order by id", {}, ours));
    // Keyed by id, so the second query needs no ordering to be matched with the store's rows.
    QHash<QString, QVariant> theirs;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "texts-direct");
        db.setDatabaseName(store.filePath());
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec("select id, text from t"));
        while (query.next())
            theirs.insert(query.value(0).toString(), query.value(1));
    }
    QSqlDatabase::removeDatabase("texts-direct");
    // Eight bound texts and eight raw ones make 16 rows. The equal size of the hash below shows
    // that no id was lost or doubled.
    QCOMPARE(ours.size(), bound.size() + raw.size());
    QCOMPARE(theirs.size(), ours.size());
    for (const QVariantMap& row : qAsConst(ours)) {
        const QString id = row.value("id").toString();
        const QVariant mine = row.value("text");
        const QVariant qt = theirs.value(id);
        // Both sides have to deliver a QString even for bytes that do not decode, not a byte array
        // or an invalid value.
        QVERIFY2(mine.userType() == QMetaType::QString && qt.userType() == QMetaType::QString, qPrintable(id));
        // Nullness is compared as well, since a null and an empty QString are equal. The message
        // shows hex because different broken texts can look alike when printed.
        QVERIFY2(mine.toString() == qt.toString() && mine.toString().isNull() == qt.toString().isNull(),
            qPrintable(QStringLiteral("%1: %2 vs %3").arg(id, mine.toString().toUtf8().toHex(),
                qt.toString().toUtf8().toHex())));
    }
    // Valid text reads back as it was written (SQLite itself garbles
    // unpaired surrogates on the way in).
    for (const auto& row : bound) {
        // Looking at the driver's values is enough, as the loop above has shown the store's to be
        // the same.
        if (!row.first.endsWith("surrogate"))
            QCOMPARE(theirs.value(row.first).toString(), row.second);
    }
}

void TestSqliteDB::readFollowsAChangedTable()
{
    // The store keeps its reading statements; a column added by another
    // connection must still show in the rows they read.
    TestStore store("changed", {{"message", "id", messageSample()}});
    Message m;
    m.id = "1";
    QVERIFY(store.save("message", m));
    QList<QVariantMap> before;
    // The same SQL text is read again after the change, so a statement kept from this read would
    // be the one used there.
    QVERIFY(store.queryRows("select * from message order by id", {}, before));
    QCOMPARE(before.size(), 1);
    QCOMPARE(before.first().keys(), (QStringList{"body", "id", "time"}));

    HvProperties wider = messageSample();
    wider.insert("extra", QString());
    {
        // Opening the file with the wider sample adds the column while the first store stays open
        // on it.
        TestStore other("changed", {{"message", "id", wider}});
        QVERIFY(other.save("message", QVariant(QVariantMap{{"id", "2"}, {"extra", "added"}})));
    }
    QList<QVariantMap> after;
    QVERIFY(store.queryRows("select * from message order by id", {}, after));
    QCOMPARE(after.size(), 2);
    // The names are in sorted order because a row is a QVariantMap; the place of the new column in
    // the table does not show here.
    QCOMPARE(after.first().keys(), (QStringList{"body", "extra", "id", "time"}));
    QCOMPARE(after.last().value("extra"), QVariant("added"));
    QVERIFY(after.first().value("extra").isNull());
}

void TestSqliteDB::readRefusesStackedStatements()
{
    TestStore store("stacked", {{"message", "id", messageSample()}});
    Message m;
    m.id = "kept";
    QVERIFY(store.save("message", m));
    QList<QVariantMap> rows;
    // The text holds two statements and the call has to fail as a whole. The row still present at
    // the end shows that the delete did not run.
    QVERIFY(!store.queryRows("select * from message; delete from message", {}, rows));
    // One placeholder and no value: the mismatch is reported as a failure instead of being read as
    // NULL, which would succeed with no rows.
    QVERIFY(!store.queryRows("select * from message where id=?", {}, rows));
    rows.clear();
    QVERIFY(store.queryRows("select * from message", {}, rows));
    QCOMPARE(rows.size(), 1);
}

namespace {

// A record that reads its siblings while it is being read itself.
struct Nested : public IMapConvertible
{
    // Static because queryRows() takes no argument through which a store could reach the records
    // it fills. It is null outside the one read that needs it.
    static inline TestStore* store = nullptr;
    QString id;
    // Stays at -1 when the inner read is skipped or fails, which a count of 0 could not tell apart
    // from an empty table.
    int siblings = -1;

    QVariantMap toMap() const override { return {{"id", id}}; }
    void loadMap(const QVariantMap& map) override
    {
        id = map.value("id").toString();
        QList<QVariantMap> all;
        // The text is the same as that of the outer read, so a statement kept for this text would
        // be wanted twice at the same time.
        if (store && store->queryRows("select * from message order by id", {}, all))
            siblings = all.size();
    }
};

} // namespace

void TestSqliteDB::recordMayQueryWhileItLoads()
{
    TestStore store("nested", {{"message", "id", messageSample()}});
    for (const char* id : {"1", "2", "3"}) {
        Message m;
        m.id = id;
        QVERIFY(store.save("message", m));
    }
    Nested::store = &store;
    QList<Nested> rows;
    QVERIFY(store.queryRows("select * from message order by id", {}, rows));
    // The store is a local of this test, so the pointer must not outlive it.
    Nested::store = nullptr;
    QCOMPARE(rows.size(), 3);
    for (const Nested& row : qAsConst(rows))
        QCOMPARE(row.siblings, 3);
    // The outer read goes on from its own place after each inner one, which runs through all rows,
    // and so still ends at row 3.
    QCOMPARE(rows.last().id, QStringLiteral("3"));
    // The statement is whole again for the next read.
    QList<QVariantMap> again;
    QVERIFY(store.queryRows("select * from message order by id", {}, again));
    QCOMPARE(again.size(), 3);
}

// Rows of one read share the texts they repeat (names, keys, business
// values): a record changed afterwards changes alone, and what was stored
// reads back whole, long texts and the business values included.
void TestSqliteDB::recordsOfOneReadKeepTheirOwnTexts()
{
    const QString group = QStringLiteral("business");
    const QString longText = QString(100, QLatin1Char('x'));
    // Builds records that differ only in id and nick, so that the name, the group, the long note
    // and the count repeat from row to row.
    const auto record = [&](const QString& id, const QString& nick) {
        ValueObject v;
        v.setID(id);
        v.setName(QStringLiteral("广州汽配"));
        v.setExtendParam(QStringLiteral("nick"), nick, group);
        v.setExtendParam(QStringLiteral("note"), longText, group);
        v.setExtendParam(QStringLiteral("count"), 7, group);
        return v;
    };
    // The sample comes from a record's own map, which gives the table just the columns that saving
    // such a record writes.
    TestStore store("shared", {{"record", "id", HvProperties(record("s", "n").toMap())}});
    for (const auto& [id, nick] : { std::pair { "1", "王芳" }, std::pair { "2", "王芳" }, std::pair { "3", "李娜" } })
        QVERIFY(store.save("record", record(id, nick)));
    // The result of the query is not checked here; a failed first read shows in the row count that
    // follows.
    const auto read = [&] {
        QList<ValueObject> rows;
        store.queryRows("select * from record order by id", {}, rows);
        return rows;
    };
    QList<ValueObject> rows = read();
    QCOMPARE(rows.size(), 3);
    // Row 0 shares its name with both other rows and its nick with row 1. If a change reached the
    // shared text, row 1 would no longer read 王芳.
    rows[0].setName(QStringLiteral("changed"));
    rows[0].setExtendParam(QStringLiteral("nick"), QStringLiteral("changed"), group);
    // Changing a record in memory without saving it has to leave the file as it was, so a new read
    // gives the first nick and name again.
    const QList<ValueObject> again = read();
    const QStringList nicks { "changed", "王芳", "李娜" };
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows.at(i).getID(), QString::number(i + 1));
        QCOMPARE(rows.at(i).getName(), i == 0 ? QStringLiteral("changed") : QStringLiteral("广州汽配"));
        QCOMPARE(rows.at(i).getExtendParam(QStringLiteral("nick"), group).toString(), nicks.at(i));
        QCOMPARE(rows.at(i).getExtendParam(QStringLiteral("note"), group).toString(), longText);
        QCOMPARE(rows.at(i).getExtendParam(QStringLiteral("count"), group).toInt(), 7);
        QCOMPARE(again.at(i).getName(), QStringLiteral("广州汽配"));
        QCOMPARE(again.at(i).getExtendParam(QStringLiteral("nick"), group).toString(), i == 0 ? QStringLiteral("王芳") : nicks.at(i));
    }
}

void TestSqliteDB::removeByKeyList()
{
    const HvProperties sample(QVariantMap{{"id", 0}, {"name", QString()}});
    TestStore store("keys", {{"t", "id", sample}});
    for (int id : {3, 7, 12})
        QVERIFY(store.save("t", QVariant(QVariantMap{{"id", id}, {"name", "n"}})));
    // An empty list is a success that deletes nothing. Had it matched every row, the count of 1
    // below would be 0.
    QVERIFY(store.remove("t", QList<QVariant>()));
    QVERIFY(store.remove("t", QList<QVariant>{7, 12}));
    QList<QVariantMap> left;
    QVERIFY(store.selectWhere("t", {}, left));
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.first().value("id").toInt(), 3);
    QVERIFY(store.remove("t", QList<QVariant>{3}));
    left.clear();
    QVERIFY(store.selectWhere("t", {}, left));
    QVERIFY(left.isEmpty());
}

void TestSqliteDB::removeByTextKeyList()
{
    const HvProperties sample(QVariantMap{{"id", QString()}, {"name", QString()}});
    TestStore store("textkeys", {{"t", "id", sample}});
    // The key "0" is there as a trap: if "a" and "b" were converted to numbers, both would become
    // 0 and take this row with them.
    for (const char* id : {"0", "a", "b", "c"})
        QVERIFY(store.save("t", QVariant(QVariantMap{{"id", id}, {"name", "n"}})));
    QVERIFY(store.remove("t", QList<QVariant>{"a", "b"}));
    QList<QVariantMap> left;
    QVERIFY(store.selectWhere("t", {}, left));
    QStringList ids;
    for (const QVariantMap& row : qAsConst(left))
        ids << row.value("id").toString();
    ids.sort();
    QCOMPARE(ids, (QStringList{"0", "c"}));

    // More keys than one statement binds.
    for (int i = 0; i < 600; ++i)
        QVERIFY(store.save("t", QVariant(QVariantMap{{"id", QStringLiteral("k%1").arg(i)}, {"name", "n"}})));
    QList<QVariant> many;
    for (int i = 0; i < 600; ++i)
        many << QStringLiteral("k%1").arg(i);
    // The call has to cover the whole list, not just the first batch. Of the 602 rows, the 600
    // named k0 to k599 go, and "0" and "c" stay.
    QVERIFY(store.remove("t", many));
    left.clear();
    QVERIFY(store.selectWhere("t", {}, left));
    QCOMPARE(left.size(), 2);
}

void TestSqliteDB::databaseFilesArePrivate()
{
    // An older file left readable by everyone is narrowed on the next start.
    QVERIFY(m_home->writeFile("localdb/old.db", QByteArray()));
    QVERIFY(QFile::setPermissions(m_home->filePath("localdb/old.db"),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    TestStore old("old", {{"message", "id", messageSample()}});
    // No operation has run on this store yet, so the mode of an existing file is narrowed by
    // construction alone.
    QCOMPARE(TestHome::unixMode(m_home->filePath("localdb/old.db")), 0600);
    // Removes the directory as well, so that the next store has to create it and its mode can be
    // checked below.
    QVERIFY(QDir(m_home->filePath("localdb")).removeRecursively());

    TestStore store("private", {{"message", "id", messageSample()}});
    Message m;
    m.id = "a";
    m.body = "询价";
    QVERIFY(store.save("message", m));
    QCOMPARE(TestHome::unixMode(m_home->filePath("localdb")), 0700);
    // The -wal and -shm files belong to write-ahead logging and normally vanish when the last
    // connection closes. They are checked while the store is still open for that reason.
    for (const char* file : {"localdb/private.db", "localdb/private.db-wal", "localdb/private.db-shm"})
        QVERIFY2(TestHome::unixMode(m_home->filePath(file)) == 0600, file);
}

// With the key "a, b" one value cannot name a row, so a select by key fails, while a delete that
// names its column works.
void TestSqliteDB::compositeKeyAllowsOnlyColumnDeletes()
{
    const HvProperties sample(QVariantMap{{"a", QString()}, {"b", QString()}, {"v", QString()}});
    TestStore store("composite", {{"t", "a, b", sample}});
    QVERIFY(store.save("t", QVariant(QVariantMap{{"a", "1"}, {"b", "2"}, {"v", "x"}})));
    // Shares a = "1" with the first row and differs in b, so under the composite key it is added
    // and does not replace.
    QVERIFY(store.save("t", QVariant(QVariantMap{{"a", "1"}, {"b", "3"}, {"v", "y"}})));
    QCOMPARE(store.getPrimaryKey("t"), QStringLiteral("a, b"));
    QVariantMap row;
    // QtTest fails a test whose announced message does not arrive, so this line also checks that
    // the error is logged.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("SqliteDB.execute SQL--"));
    QVERIFY(!store.select("t", "1", &row));
    QVERIFY(store.remove("t", QString("b"), QVariant("2")));
    QList<QVariantMap> rows;
    QVERIFY(store.selectWhere("t", {}, rows));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value("v").toString(), QStringLiteral("y"));
}

void TestSqliteDB::tableStoredUnderAnotherKeyTakesTheDeclaredOne_data()
{
    // The room of row m2 in the old file; a null value stores NULL, which a key column must not
    // have after the change.
    QTest::addColumn<QVariant>("secondRoom");
    // SQL run on the file while it still has the old key, or empty for none.
    QTest::addColumn<QString>("oldFile");
    // The type expected for the column "extra" after the change, in lower case as columnTypes()
    // returns it; empty means declared without a type.
    QTest::addColumn<QString>("keptType");
    QTest::addColumn<bool>("rekeyed");
    QTest::newRow("rows fit the declared key") << QVariant(QStringLiteral("r2")) << QString() << QString() << true;
    // A row whose key would lack a value: the table keeps the key it has.
    QTest::newRow("a row without a key column's value") << QVariant() << QString() << QString() << false;
    // Columns of the file's own are made anew with their type when it is
    // one, without it when it is SQL of the file's choosing.
    QTest::newRow("an extra column with a plain type")
        << QVariant(QStringLiteral("r2")) << QStringLiteral("alter table line add column extra varchar (20)")
        << QStringLiteral("varchar (20)") << true;
    // SQLite stores a quoted type name as written. Pasted into a new create statement this one
    // would add a check that is never true, and no row could be copied.
    QTest::newRow("an extra column typed as a check")
        << QVariant(QStringLiteral("r2")) << QStringLiteral("alter table line add column extra \"TEXT,CHECK(0)\"")
        << QString() << true;
    // Pasted as it stands, this type would make id unique by itself, and m1 in room r9 could not
    // stand beside m1 in room r1.
    QTest::newRow("an extra column typed as a unique id")
        << QVariant(QStringLiteral("r2")) << QStringLiteral("alter table line add column extra \"TEXT,UNIQUE(id)\"")
        << QString() << true;
    QTest::newRow("an extra column typed with a constraint word")
        << QVariant(QStringLiteral("r2")) << QStringLiteral("alter table line add column extra \"TEXT UNIQUE\"")
        << QString() << true;
    // A work table left in the file does not keep the old key for good.
    QTest::newRow("a work table left behind")
        << QVariant(QStringLiteral("r2")) << QStringLiteral("create table line_rekeyed (x)") << QString() << true;
}

// Fills a table keyed by id alone, closes the store, then opens the file with the key "room, id".
// Either the table is rebuilt with its rows, or it keeps its old key and goes on working.
void TestSqliteDB::tableStoredUnderAnotherKeyTakesTheDeclaredOne()
{
    QFETCH(QVariant, secondRoom);
    QFETCH(QString, oldFile);
    QFETCH(QString, keptType);
    QFETCH(bool, rekeyed);
    const HvProperties sample(QVariantMap{{"id", QString()}, {"room", QString()}, {"body", QString()}});
    QString file;
    {
        TestStore store("rekey", {{"line", "id", sample}});
        QVERIFY(store.save("line", QVariant(QVariantMap{{"id", "m1"}, {"room", "r1"}, {"body", "one"}})));
        QVERIFY(store.save("line", QVariant(QVariantMap{{"id", "m2"}, {"room", secondRoom}, {"body", "two"}})));
        // Runs after the saves, so the extra column or leftover table meets a table that already
        // has rows.
        if (!oldFile.isEmpty())
            QVERIFY(store.executeNonQuery(oldFile));
        file = store.filePath();
    }
    if (!rekeyed) {
        // Row m2 has no room, so the copy fails and the store logs the failed SQL, then a warning
        // that the key stays. Both have to be announced before the store is first used.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("SqliteDB.execute SQL--"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot change the key of line"));
    }
    {
        TestStore store("rekey", {{"line", "room, id", sample}});
        // Reports the key the table really has, which in the failing case is not the one the store
        // declared.
        QCOMPARE(store.getPrimaryKey("line"), rekeyed ? QStringLiteral("room, id") : QStringLiteral("id"));
        // Writes work under either key; under the declared one the same id in
        // another room is a row of its own.
        QVERIFY(store.save("line", QVariant(QVariantMap{{"id", "m1"}, {"room", "r9"}, {"body", "nine"}})));
        QList<QVariantMap> rows;
        QVERIFY(store.selectWhere("line", {{"id", "m1"}}, rows));
        // With the key "room, id" the rows r1/m1 and r9/m1 both exist, which makes 2. With id
        // alone the save replaced the row, which leaves 1.
        QCOMPARE(rows.size(), rekeyed ? 2 : 1);
        rows.clear();
        QVERIFY(store.selectWhere("line", {{"id", "m2"}}, rows));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value("body").toString(), QStringLiteral("two"));
        // The same step for the row that decided the case: it joins the one in room r2, or
        // replaces the one without a room.
        QVERIFY(store.save("line", QVariant(QVariantMap{{"id", "m2"}, {"room", "r9"}, {"body", "more"}})));
        rows.clear();
        QVERIFY(store.selectWhere("line", {{"id", "m2"}}, rows));
        QCOMPARE(rows.size(), rekeyed ? 2 : 1);
    }
    // Only the cases that added the column contain this word; the leftover table has no such
    // column to look up. The store is closed by now, so the file is read in its final state.
    if (!oldFile.isEmpty() && oldFile.contains(QStringLiteral(" extra ")))
        QCOMPARE(columnTypes(file, "line").value("extra"), keptType);
}

void TestSqliteDB::escapesLikePatterns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("percent") << "50%" << "50/%";
    QTest::newRow("slash") << "a/b" << "a//b";
    // Each of the eight characters gets a slash in front, the slash included, so % becomes /% and
    // / becomes //.
    QTest::newRow("all") << "%_/[]&()" << "/%/_///[/]/&/(/)";
    // A quote is doubled instead of getting a slash, because it has to hold within an SQL text
    // literal and not in the pattern.
    QTest::newRow("quote") << "it's" << "it''s";
    QTest::newRow("plain") << "询价单" << "询价单";
}

void TestSqliteDB::escapesLikePatterns()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    QCOMPARE(SqliteDB::escape(text), escaped);
    QString sql = "select * from t where name like '%x%'";
    // Changes the string in place and adds the clause at its end, so it has to be called right
    // after the like condition. The character it declares is the one escape() puts in.
    SqliteDB::appendEscape(sql);
    QCOMPARE(sql, QStringLiteral("select * from t where name like '%x%' escape '/'"));
}

void TestSqliteDB::refusesBadNames_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    // Each row has one bad name and leaves the other two plain, so a refusal can be traced to that
    // name.
    QTest::newRow("database with path") << "../escape" << "t" << "name";
    QTest::newRow("table with SQL") << "ok" << "t; drop table t" << "name";
    QTest::newRow("column with space") << "ok2" << "t" << "na me";
}

void TestSqliteDB::refusesBadNames()
{
    QFETCH(QString, database);
    QFETCH(QString, table);
    QFETCH(QString, column);
    // Expects one warning per row; the same pattern fits all three kinds of name.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("SqliteDB.*refuses"));
    TestStore store(database, {{table, "id", HvProperties(QVariantMap{{"id", QString()}, {column, QString()}})}});
    QVERIFY(!store.save(table, QVariant(QVariantMap{{"id", "1"}})));
    // The databases lie in localdb, so "../escape" would resolve to escape.db in the home itself.
    QVERIFY(!QFile::exists(m_home->filePath("escape.db")));
    QVERIFY(!QDir(m_home->path()).entryList(QDir::Files).contains("escape.db"));

    // This part does not depend on the row's data, so it runs for one row only. Column names in a
    // condition cannot be bound as values and have to be checked before they enter the SQL.
    if (database == "ok") {
        TestStore good("good", {{"t", "id", HvProperties(QVariantMap{{"id", QString()}, {"name", QString()}})}});
        QList<QVariantMap> rows;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refuses column name"));
        // Put into the statement, this name would turn the condition into one that is true for
        // more rows than asked for.
        QVERIFY(!good.selectWhere("t", {{"name = name or 1", 1}}, rows));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refuses column name"));
        // Here the added condition would match every row and the comment marks would cut off the
        // rest, so the delete would empty the table.
        QVERIFY(!good.remove("t", QString("id or 1=1 --"), QVariant(1)));
    }
}

void TestSqliteDB::logsNoValues()
{
    // The statement log is written at debug level, so the category is switched on to have
    // something to inspect.
    QLoggingCategory::setFilterRules("sqlite.debug=true");
    g_sqliteLines.clear();
    g_previous = qInstallMessageHandler(captureSqlite);
    {
        TestStore store("logs", {{"message", "id", messageSample()}});
        Message m;
        m.id = "secret-id";
        m.body = "my password is hunter2";
        store.save("message", m);
        // The table does not exist, so this takes the error path, which must not show the bound
        // value either.
        store.executeNonQuery("insert into nosuch values (?)", QVariant("hunter2"));
    }
    // Put back before the checks, because a failing check returns from the function at once and
    // would leave the capture installed.
    qInstallMessageHandler(g_previous);
    const QString all = g_sqliteLines.join('\n');
    // A successful statement is logged with its placeholders and the number of bound values.
    // Finding this line also shows that the log was captured; an empty one would pass the two
    // checks for absent values.
    QVERIFY(all.contains("replace into message (body,id,time) values (?,?,?)) PARAMS(3 bound) success"));
    QVERIFY(all.contains("ERROR--"));
    QVERIFY(!all.contains("hunter2"));
    QVERIFY(!all.contains("secret-id"));
}

void TestSqliteDB::concurrentWritersLoseNothing()
{
    TestStore store("concurrent", {{"message", "id", messageSample()}});
    constexpr int kThreads = 8;
    constexpr int kEach = 150;
    // A pool of its own lets eight tasks run at once, whatever limit the global pool has on the
    // machine. Declared after the store, it is destroyed first, and its destructor waits for tasks
    // that still use the store.
    QThreadPool pool;
    pool.setMaxThreadCount(kThreads);
    QList<QFuture<int>> futures;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop goes on changing t while the
        // tasks run.
        futures << QtConcurrent::run(&pool, [&store, t] {
            int ok = 0;
            for (int i = 0; i < kEach; ++i) {
                Message m;
                // The ids run from "0-0" to "7-149" without a repeat, so no save replaces another
                // and 8 * 150 = 1200 rows are due.
                m.id = QStringLiteral("%1-%2").arg(t).arg(i);
                m.body = "x";
                ok += store.save("message", m) ? 1 : 0;
                QVariantMap back;
                // Its result is not used; it mixes reads with the writes of the other threads.
                store.select("message", m.id, &back);
            }
            return ok;
        });
    }
    int saved = 0;
    // result() blocks until the task has ended, so the count of rows is taken after the last
    // write.
    for (auto& f : futures)
        saved += f.result();
    QCOMPARE(saved, kThreads * kEach);
    QList<QVariantMap> rows;
    QVERIFY(store.selectWhere("message", {}, rows));
    // Checks the table as well as the reported successes, in case a save returned true without its
    // row being kept.
    QCOMPARE(rows.size(), kThreads * kEach);
}

// A write on one thread waits while another connection holds the file's
// write lock; reads on other threads go on beside it, and the write lands
// once the lock is gone.
void TestSqliteDB::readsDoNotWaitForAWriteOnABusyFile()
{
    BusyWaitWatch watch;
    TestStore store("busy", {{"message", "id", messageSample()}});
    Message before;
    before.id = "before";
    QVERIFY(store.save("message", before));
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase("QSQLITE", "holder");
        holder.setDatabaseName(store.filePath());
        QVERIFY(holder.open());
        // BEGIN IMMEDIATE takes the write lock at once, without needing a change to the data, and
        // holds it until the rollback.
        QVERIFY(QSqlQuery(holder).exec("BEGIN IMMEDIATE"));
        // Written on the writer thread and read on this one.
        std::atomic<bool> saved { false };
        std::unique_ptr<QThread> writer(QThread::create([&] {
            Message later;
            later.id = "later";
            saved = store.save("message", later);
        }));
        writer->start();
        // The reads have to run while the writer is held up, so the test goes on only after the
        // watch reports a wait on another thread. A fixed sleep could pass before the writer got
        // that far.
        QTRY_VERIFY_WITH_TIMEOUT(watch.otherThreadWaited(), 20000);
        QList<QVariantMap> all;
        QVERIFY(store.selectWhere("message", {}, all));
        QList<QVariantMap> one;
        // Covers a read with a bound value as well as the one without a condition above.
        QVERIFY(store.queryRows("select id from message where id=?", {QString("before")}, one));
        // Releases the write lock so that the waiting save can finish; the results gathered under
        // the lock are compared afterwards.
        QVERIFY(QSqlQuery(holder).exec("ROLLBACK"));
        holder.close();
        QVERIFY(writer->wait(20000));
        // Only "before" is seen, as "later" was still waiting when the rows were read.
        QCOMPARE(all.size(), 1);
        QCOMPARE(one.size(), 1);
        QVERIFY(saved);
    }
    QSqlDatabase::removeDatabase("holder");
    QList<QVariantMap> rows;
    QVERIFY(store.selectWhere("message", {}, rows));
    QCOMPARE(rows.size(), 2);
}

// The properties keep the order of first insertion, which decides the order of columns and of JSON
// fields.
void TestSqliteDB::propertiesKeepFirstPosition()
{
    HvProperties p;
    p.insert("b", 1);
    p.insert("a", 2);
    // A repeated key changes the value where it stands, so b stays ahead of a and the count stays
    // 2.
    p.insert("b", 3);
    QCOMPARE(p.keys(), (QStringList{"b", "a"}));
    QCOMPARE(p.get("b").toInt(), 3);
    QVERIFY(!p.get("c").isValid());
    QCOMPARE(p.count(), 2);
    const HvProperties& cp = p;
    // The const operator returns an invalid value for an unknown key and adds nothing, as the
    // count after it shows. The writing form below appends the key at the end.
    QVERIFY(!cp["c"].isValid());
    QCOMPARE(p.count(), 2);
    p["c"] = 4;
    QCOMPARE(p.keys(), (QStringList{"b", "a", "c"}));
    p.remove("a");
    p.remove("absent");
    QCOMPARE(p.keys(), (QStringList{"b", "c"}));
    // Removing "a" closes the gap, so "c" moves from index 2 to 1; an index kept from before a
    // removal is no longer valid.
    QCOMPARE(p.findIndex("c"), 1);
    QCOMPARE(p.toJson(), QStringLiteral(R"({"b":3,"c":4})"));
    // A QVariantMap has no insertion order to keep, so its sorted order becomes the order of the
    // properties.
    const HvProperties fromMap(QVariantMap{{"z", 1}, {"y", 2}});
    QCOMPARE(fromMap.keys(), (QStringList{"y", "z"}));
}

// Ends a forked process while a global still owns an open store, and judges by its exit status
// whether the late destruction went well.
void TestSqliteDB::exitWithAStoreStillHeldEndsCleanly()
{
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // exit() while the store is held and its connection open: the exit
        // routines delete it after Qt's connection registry is gone.
        auto* store = new TestStore("held", {{"message", "id", messageSample()}});
        Message m;
        m.id = "h";
        const bool saved = store->save("message", m);
        // The store is handed to the global only after the save, when its connection is open.
        g_heldStore.reset(store);
        // std::exit() runs the destructors of globals, which _exit() would skip. Code 3 tells a
        // failed save from a failure during the exit itself.
        std::exit(saved ? 0 : 3);
    }
    int status = 0;
    QDeadlineTimer deadline(60000);
    pid_t done = 0;
    // With WNOHANG the call returns 0 while the child is running, so the loop can keep to the
    // deadline. The child's id or an error ends it.
    while ((done = ::waitpid(child, &status, WNOHANG)) == 0 && !deadline.hasExpired())
        QThread::msleep(20);
    // A child that hangs is killed and then waited for, so that no process is left behind when the
    // test fails.
    if (done == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        QFAIL("the process did not end");
    }
    // A crash in the exit routines ends the child by a signal and not by an exit code, so this is
    // checked before the code is read.
    QVERIFY2(WIFEXITED(status), qPrintable(QStringLiteral("ended by signal %1").arg(WTERMSIG(status))));
    QCOMPARE(WEXITSTATUS(status), 0);
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestSqliteDB)
#include "tst_sqlitedb.moc"
