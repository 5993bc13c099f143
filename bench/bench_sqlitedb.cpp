// Saving and reading message-shaped rows through SqliteDB against raw prepared
// statements on the same schema and pragmas.
#include "BenchPairs.h"
#include "SqliteDB.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// One row of the message table, converted to and from a map keyed by column name. The keys in
// toMap() and loadMap() have to match each other and the raw statements' columns, since both sides
// of each comparison work on the same table layout.
struct BenchMessage : public IMapConvertible
{
    QString id, sessionId, sender, body;
    qint64 msgTime = 0;
    int type = 2;
    int status = 2;

    QVariantMap toMap() const override
    {
        return {{"id", id},         {"session_id", sessionId}, {"sender", sender}, {"body", body},
                {"msg_time", msgTime}, {"type", type},          {"status", status}};
    }
    // A key absent from the map yields an empty string or 0, so type and status then end up 0
    // instead of keeping their default of 2.
    void loadMap(const QVariantMap& m) override
    {
        id = m.value(QStringLiteral("id")).toString();
        sessionId = m.value(QStringLiteral("session_id")).toString();
        sender = m.value(QStringLiteral("sender")).toString();
        body = m.value(QStringLiteral("body")).toString();
        msgTime = m.value(QStringLiteral("msg_time")).toLongLong();
        type = m.value(QStringLiteral("type")).toInt();
        status = m.value(QStringLiteral("status")).toInt();
    }
};

// Rows depend only on i and the session: i = 7 gives id "10001_7" and msgTime 1700000000007, so
// ids are distinct within one run of i and both sides store identical data.
BenchMessage makeMessage(int i, const QString& session)
{
    BenchMessage m;
    m.id = QStringLiteral("10001_%1").arg(i);
    m.sessionId = session;
    m.sender = QStringLiteral("10001");
    m.body = QStringLiteral(R"({"type":2,"content":"请报价 轴承 6204-2RS 数量 %1"})").arg(i);
    m.msgTime = 1700000000000 + i;
    return m;
}

class MessageStore : public SqliteDB
{
public:
    explicit MessageStore(const QString& name) : SqliteDB(name, true) {}

protected:
    // A default message serves as the sample row: toMap() returns all its keys even when the
    // values are empty, so a field added there reaches the table registration too.
    void initTables() override { registeTable("message", "id", HvProperties(BenchMessage().toMap())); }
};

// The folder is static, so all benchmarks share it and it is removed at process exit. Call this
// before constructing a MessageStore, so that QUORVEL_HOME is already set.
QString benchHome()
{
    static QTemporaryDir dir;
    qputenv("QUORVEL_HOME", dir.path().toUtf8());
    return dir.path();
}

void BM_SqliteDB_Save(benchmark::State& state)
{
    benchHome();
    int round = 0;
    for (auto _ : state) {
        // Opening and closing the store fall inside the timed loop, as the open, table creation
        // and close do on the raw side.
        MessageStore store(QStringLiteral("save%1").arg(round++));
        for (int i = 0; i < state.range(0); ++i)
            store.save("message", makeMessage(i, "s1"));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same rows through one raw prepared INSERT OR REPLACE, same pragmas.
void BM_Raw_Save(benchmark::State& state)
{
    const QString home = benchHome();
    int round = 0;
    for (auto _ : state) {
        const QString name = QStringLiteral("raw%1").arg(round++);
        {
            // The inner block destroys the queries and the handle before removeDatabase(), which
            // requires that nothing uses the connection any more.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
            db.setDatabaseName(home + "/" + name + ".db");
            db.open();
            QSqlQuery q(db);
            q.exec("PRAGMA journal_mode=WAL");
            q.exec("PRAGMA synchronous=NORMAL");
            q.exec("create table if not exists message (body text,id text not null,msg_time bigint,sender text,"
                   "session_id text,status integer,type integer,PRIMARY KEY(id))");
            QSqlQuery insert(db);
            // Prepared once per database; the loop only rebinds. No transaction is opened, so each
            // insert commits on its own.
            insert.prepare("insert or replace into message (body,id,msg_time,sender,session_id,status,type) "
                           "values (?,?,?,?,?,?,?)");
            for (int i = 0; i < state.range(0); ++i) {
                const BenchMessage m = makeMessage(i, "s1");
                // Positions follow the column list of the insert, not the order of the struct's
                // fields.
                insert.bindValue(0, m.body);
                insert.bindValue(1, m.id);
                insert.bindValue(2, m.msgTime);
                insert.bindValue(3, m.sender);
                insert.bindValue(4, m.sessionId);
                insert.bindValue(5, m.status);
                insert.bindValue(6, m.type);
                insert.exec();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SqliteDB_ReadSession(benchmark::State& state)
{
    benchHome();
    MessageStore store("read");
    // Odd i go to s1 and even i to s2, so the query matches 1000 of the 2000 rows. Filling happens
    // before the timed loop.
    for (int i = 0; i < 2000; ++i)
        store.save("message", makeMessage(i, i % 2 ? "s1" : "s2"));
    for (auto _ : state) {
        QList<BenchMessage> rows;
        store.selectWhere("message", {{"session_id", "s1"}}, rows);
        benchmark::DoNotOptimize(rows.size());
    }
}

void BM_Raw_ReadSession(benchmark::State& state)
{
    const QString home = benchHome();
    {
        // The store fills the file and is destroyed with this block, before the raw connection
        // opens the same file.
        MessageStore store("rawread");
        for (int i = 0; i < 2000; ++i)
            store.save("message", makeMessage(i, i % 2 ? "s1" : "s2"));
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "rawread");
        db.setDatabaseName(home + "/localdb/rawread.db");
        db.open();
        QSqlQuery q(db);
        q.exec("PRAGMA journal_mode=WAL");
        // Unlike WAL mode, which persists in the file, synchronous belongs to the connection and
        // must be set again here.
        q.exec("PRAGMA synchronous=NORMAL");
        QSqlQuery select(db);
        // Set before the query runs, this spares Qt from caching rows for backward navigation.
        select.setForwardOnly(true);
        select.prepare("select * from message where 1=1 and session_id=?");
        for (auto _ : state) {
            QList<BenchMessage> rows;
            select.bindValue(0, "s1");
            select.exec();
            while (select.next()) {
                BenchMessage m;
                // "select *" is read by position, which assumes the columns stand in alphabetical
                // order: body, id, msg_time and so on. Another order in the table would fill the
                // wrong fields without an error.
                m.body = select.value(0).toString();
                m.id = select.value(1).toString();
                m.msgTime = select.value(2).toLongLong();
                m.sender = select.value(3).toString();
                m.sessionId = select.value(4).toString();
                m.status = select.value(5).toInt();
                m.type = select.value(6).toInt();
                rows.append(m);
            }
            // Ends the read but keeps the statement prepared, so the next iteration only binds and
            // executes.
            select.finish();
            benchmark::DoNotOptimize(rows.size());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("rawread");
}

} // namespace

// The argument becomes state.range(0) and is appended to the benchmark's name, hence the "/10000"
// in the pairs given to runPairs.
BENCHMARK(BM_SqliteDB_Save)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Raw_Save)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteDB_ReadSession)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Raw_ReadSession)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Statement log lines are not what is measured.
    QLoggingCategory::setFilterRules(QStringLiteral("sqlite.debug=false"));
    return bench::runPairs(argc, argv,
        { { "BM_SqliteDB_Save/10000", "BM_Raw_Save/10000" }, { "BM_SqliteDB_ReadSession", "BM_Raw_ReadSession", 1.1 } });
}
