/*
 * Exercises the SQLite-backed store of logins, sessions and messages, both through its own calls
 * and by opening its database files on a second connection. A fresh home folder and the user u1
 * with org id o1 are set up before each test, so the files are localdb/login.db and
 * localdb/o1_u1_msg.db. Session and message saves are queued for the store's writer thread. A raw
 * read of the file therefore needs waitForWrites, a poll or the store's destruction first, while
 * the store's own reads already come after earlier saves. The message database is reached through
 * messageDB() once LoadSessions has opened it. Tests with several threads use promises to fix the
 * exact order of saves, deletions and batch ends.
 */
#include "BusyWaitWatch.h"
#include "DefaultPersistenceService.h"
#include "HVLoginInfo.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "IContextService.h"
#include "LoginSecretStore.h"
#include "MessageDB.h"
#include "TestHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QElapsedTimer>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <future>
#include <memory>

namespace {

// Reads a table straight from a database file, beside the store's own
// connections.
QList<QVariantMap> rawRows(const QString& file, const QString& sql)
{
    // A file that can't be opened and a statement that fails both give an empty list, just like a
    // table without rows. Where that matters, a caller should also check something that must be
    // present.
    QList<QVariantMap> rows;
    {
        // The inner block ends the life of the connection and query objects before removeDatabase
        // runs; Qt warns that a connection is still in use when handles to it are left. The name
        // "raw" is shared with rawExec, so the two must not be nested.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery query(db);
            query.exec(sql);
            while (query.next()) {
                // Values are keyed by column name, so two result columns of one name would
                // collapse into the later one.
                QVariantMap row;
                for (int i = 0; i < query.record().count(); ++i)
                    row.insert(query.record().fieldName(i), query.value(i));
                rows << row;
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    return rows;
}

// Runs the statements in order and stops at the first that fails, returning false. There is no
// surrounding transaction, so statements before the failing one stay applied. SQLite creates a
// missing file on opening but not its folder, which is why tests that prepare a file ahead of the
// store call mkpath first.
bool rawExec(const QString& file, const QStringList& statements)
{
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(file);
        // A failed open leaves ok false, and the short-circuit below then skips the statements.
        ok = db.open();
        for (const QString& sql : statements)
            ok = ok && QSqlQuery(db).exec(sql);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    return ok;
}

// Builds a login with automatic login off and a fixed time, so a test sets just what it is about.
// The default model 0 is the one whose remembered password is kept, as keptPasswords shows.
HVLoginInfo login(const QString& id, const QString& password, bool remember, uint model = 0)
{
    HVLoginInfo info;
    info.setID(id);
    info.setPassword(password);
    info.setRememberPwd(remember);
    info.setAutoLogin(false);
    info.setLoginModel(model);
    info.setLoginTime(1700000000);
    return info;
}

// Builds a line whose id and time both grow with n: message("s1", 7) has the id s1_m00007 and the
// time 1700000000007. The number is padded to five digits, so the ids sort in the order of n up to
// 99999, and the key order of a loaded QMap can be compared directly.
HVMessage message(const QString& session, int n)
{
    HVMessage m;
    m.setID(QStringLiteral("%1_m%2").arg(session).arg(n, 5, 10, QLatin1Char('0')));
    m.setSessionId(session);
    m.setSenderId(QStringLiteral("u2"));
    m.setType(2);
    m.setTime(1700000000000ull + static_cast<quint64>(n));
    m.setBody(QStringLiteral("body %1").arg(n));
    return m;
}

} // namespace

// Qt Test runs the private slots in their declared order. A slot ending in _data supplies the rows
// for the test of the same name, and init and cleanup run around each row, so rows share no files.
class TestDefaultPersistenceService : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstRunCreatesFiles();
    void loginsSavedReplacedLoaded();
    void keptPasswords_data();
    void keptPasswords();
    void keptPasswordSurvivesRestartButNotItsKey();
    void sealedPasswordBelongsToItsAccount();
    void clearPasswordOfAnOlderFileIsRead();
    void removeLogin();
    void sessionsSavedReplacedLoaded();
    void messagesNewestFirst();
    void linesOfOneTimeComeBackInTheirOrder_data();
    void linesOfOneTimeComeBackInTheirOrder();
    void deleteScopes();
    void olderDatabaseGainsColumns();
    void oneIdInTwoRoomsIsTwoLines();
    void olderFileKeyedByIdKeepsItsLines();
    void saveList();
    void saveListOnAnUnopenableDatabase();
    void writeBatch();
    void queuedSavesComeFirst();
    void deletionComesAfterOtherThreadsBatches_data();
    void deletionComesAfterOtherThreadsBatches();
    void sessionRowIsItsLastSaveAcrossThreads_data();
    void sessionRowIsItsLastSaveAcrossThreads();
    void lookUpAnswersFromRowsNotWritten_data();
    void lookUpAnswersFromRowsNotWritten();
    void rowsAreWhatWasSaved();
    void linesOfOneTimeFromTwoThreadsKeepTheOrderMet_data();
    void linesOfOneTimeFromTwoThreadsKeepTheOrderMet();
    void lineThatFailsAloneIsNamedAndNotStored();
    void quitWaitsForTheDiskWithinItsBound();

private:
    // Only builds the path and creates nothing: "login" becomes localdb/login.db below the current
    // home.
    QString dbFile(const QString& name) const { return m_home->filePath(QStringLiteral("localdb/%1.db").arg(name)); }

    // Replaced for each test. The stores are locals of the test functions, so they are gone before
    // cleanup lets go of the folder they write to.
    std::unique_ptr<TestHome> m_home;
};

// The home is made before the user is set, so whatever a store opens later lies in the new folder.
// The org id and user id set here are what make the message file o1_u1_msg.
void TestDefaultPersistenceService::init()
{
    m_home = std::make_unique<TestHome>();
    IContextService* context = HVPlatform::instance()->getContextService();
    HVLoginInfo info;
    info.setID(QStringLiteral("u1"));
    context->OnSetLoginInfo(info);
    context->GetMySelf()->setOrgId(QStringLiteral("o1"));
}

// Runs after a failed check too: a failing QVERIFY returns from the test function, which destroys
// its local store first.
void TestDefaultPersistenceService::cleanup()
{
    m_home.reset();
}

// Pins the moment each file appears: the folder with the constructor, login.db by the time logins
// have been loaded, and the message file by the time sessions have been loaded.
void TestDefaultPersistenceService::firstRunCreatesFiles()
{
    QVERIFY(!QDir(m_home->filePath(QStringLiteral("localdb"))).exists());
    auto store = std::make_unique<DefaultPersistenceService>();
    QVERIFY(QDir(m_home->filePath(QStringLiteral("localdb"))).exists());
    QVERIFY(store->LoadLoginInfos({}).isEmpty());
    QVERIFY(QFile::exists(dbFile(QStringLiteral("login"))));
    // Loading logins does not open the message database. The pointer stays null until
    // LoadSessions, so tests that use messageDB() call that first.
    QVERIFY(!store->messageDB());

    QVERIFY(store->LoadSessions().isEmpty());
    QVERIFY(QFile::exists(dbFile(QStringLiteral("o1_u1_msg"))));
    // The file exists by now, yet the answer is false: it tells whether the database was there
    // before this store, not whether it is there at present. The next store finds the file and
    // answers true without loading anything.
    QVERIFY(!store->IsDatabaseExisting());

    // The right-hand side is built before the assignment destroys the old store, so for a moment
    // two stores are open on the same folder.
    store = std::make_unique<DefaultPersistenceService>();
    QVERIFY(store->IsDatabaseExisting());
}

// A login is one row per id: a second save of alice1 replaces the password, the flags and the time
// together.
void TestDefaultPersistenceService::loginsSavedReplacedLoaded()
{
    DefaultPersistenceService store;
    HVLoginInfo first = login(QStringLiteral("alice1"), QStringLiteral("secret1"), true);
    store.SaveLoginInfo(&first);
    HVLoginInfo second = login(QStringLiteral("alice1"), QStringLiteral("secret2"), true);
    second.setAutoLogin(true);
    second.setLoginTime(1700000999);
    // Extended parameters are stored under a name and a group, and must be read back with the same
    // group.
    second.setExtendParam(QStringLiteral("VID"), QStringLiteral("v-1"), QStringLiteral("business"));
    store.SaveLoginInfo(&second);
    HVLoginInfo other = login(QStringLiteral("13900000000"), QString(), false, 1);
    store.SaveLoginInfo(&other);
    // The caller's record is left as given.
    QCOMPARE(second.getPassword(), QStringLiteral("secret2"));

    const QMap<QString, HVLoginInfo> logins = store.LoadLoginInfos({});
    // QMap sorts its keys and digits come before letters, so the phone number is first although it
    // was saved last.
    QCOMPARE(logins.keys(), (QStringList { "13900000000", "alice1" }));
    // value() returns a copy, and binding it to a const reference keeps that copy alive to the end
    // of the function.
    const HVLoginInfo& loaded = logins.value(QStringLiteral("alice1"));
    QCOMPARE(loaded.getID(), QStringLiteral("alice1"));
    QCOMPARE(loaded.getPassword(), QStringLiteral("secret2"));
    QVERIFY(loaded.getRememberPwd());
    QVERIFY(loaded.getAutoLogin());
    QCOMPARE(loaded.getLoginModel(), 0u);
    QCOMPARE(loaded.getLoginTime(), qint64(1700000999));
    QCOMPARE(
        loaded.getExtendParam(QStringLiteral("VID"), QStringLiteral("business")).toString(), QStringLiteral("v-1"));
    // Three saves, two rows: the replacement is checked in the file, where a duplicate would show
    // even if the map keyed by id hid it.
    QCOMPARE(rawRows(dbFile(QStringLiteral("login")), QStringLiteral("select id from hv_login_info")).size(), 2);
}

// A password is kept only when it is to be remembered and the model is 0. The last two rows ask
// for remembering and still expect nothing stored, since the model alone rules it out.
void TestDefaultPersistenceService::keptPasswords_data()
{
    QTest::addColumn<bool>("remember");
    QTest::addColumn<uint>("model");
    QTest::addColumn<bool>("kept");

    QTest::newRow("remembered password") << true << 0u << true;
    QTest::newRow("not remembered") << false << 0u << false;
    QTest::newRow("SMS code") << true << 1u << false;
    QTest::newRow("restart login") << true << 2u << false;
}

// Checks one save from three sides: the column as SQL shows it, the bytes of the whole file, and
// what a load gives back.
void TestDefaultPersistenceService::keptPasswords()
{
    QFETCH(bool, remember);
    QFETCH(uint, model);
    QFETCH(bool, kept);
    // Whether a secret service runs depends on the machine, so the test is skipped there rather
    // than giving results that differ from one machine to the next.
    if (LoginSecretStore::secretServiceRunning())
        QSKIP("a secret service runs here; the key-file path is what this checks");

    DefaultPersistenceService store;
    HVLoginInfo info = login(QStringLiteral("bob123"), QStringLiteral("pa55word"), remember, model);
    store.SaveLoginInfo(&info);

    // Read without waitForWrites: a login is expected to be in the file when SaveLoginInfo
    // returns, unlike sessions and messages, which are queued.
    const QList<QVariantMap> rows
        = rawRows(dbFile(QStringLiteral("login")), QStringLiteral("select password from hv_login_info"));
    QCOMPARE(rows.size(), 1);
    const QString column = rows.first().value(QStringLiteral("password")).toString();
    QVERIFY(!column.contains(QLatin1String("pa55word")));
    // Ties the two cases together: the column is empty exactly when nothing is to be kept, so a
    // sealed value for a password that should have been dropped fails as well.
    QCOMPARE(column.isEmpty(), !kept);
    if (kept)
        QVERIFY(column.startsWith(QLatin1String(LoginSecretStore::kEncryptedPrefix)));
    // Nothing else in the file holds it either.
    QFile file(dbFile(QStringLiteral("login")));
    // Searching the raw bytes also reaches parts of the file that a select does not show, such as
    // pages SQLite has freed.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("pa55word"));

    // A password not kept loads as an empty string, not as an error, and the login itself is still
    // there.
    QCOMPARE(store.LoadLoginInfos({}).value(QStringLiteral("bob123")).getPassword(),
        kept ? QStringLiteral("pa55word") : QString());
}

// Follows a sealed password through a restart with its key file in place and then through one with
// the key file gone.
void TestDefaultPersistenceService::keptPasswordSurvivesRestartButNotItsKey()
{
    if (LoginSecretStore::secretServiceRunning())
        QSKIP("a secret service runs here");
    {
        // The store lives in its own block so that its end stands for the program closing. The
        // loads below then start from the files alone.
        DefaultPersistenceService store;
        HVLoginInfo info = login(QStringLiteral("carol1"), QStringLiteral("pa55word"), true);
        store.SaveLoginInfo(&info);
    }
    const QString keyFile = m_home->filePath(QStringLiteral("localdb/login.key"));
    QVERIFY(QFile::exists(keyFile));
    // Covers the bits of group and others, all of which must be off. The owner's bits are compared
    // separately, because QFile::permissions also reports flags for the current user, and
    // comparing the whole value would depend on those.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(QFile::permissions(keyFile) & others, QFileDevice::Permissions());
    // Read and write must be set and execute must not, since the mask includes all three owner
    // bits.
    QCOMPARE(QFile::permissions(keyFile) & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(QFileInfo(keyFile).size(), 32);

    // The temporary store lasts until the end of this statement, so the load after the key is
    // removed runs in yet another new store and can't use a key held in memory here.
    QCOMPARE(DefaultPersistenceService().LoadLoginInfos({}).value(QStringLiteral("carol1")).getPassword(),
        QStringLiteral("pa55word"));

    // Without its key the password is dropped, not guessed.
    QVERIFY(QFile::remove(keyFile));
    // Must be registered before the load that logs it. Qt Test also fails the test if the message
    // does not come, so this line checks that the loss of the password is reported.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be read")));
    const HVLoginInfo loaded = DefaultPersistenceService().LoadLoginInfos({}).value(QStringLiteral("carol1"));
    QVERIFY(loaded.getPassword().isEmpty());
    // Losing the password does not change the user's choice: the flag stays set, so a password
    // typed again can be remembered again.
    QVERIFY(loaded.getRememberPwd());
}

// Both accounts are sealed on one machine with the same key. If the copied value could still be
// opened under the second id, that account would be given the first one's password, so the account
// must be part of what the seal depends on.
void TestDefaultPersistenceService::sealedPasswordBelongsToItsAccount()
{
    if (LoginSecretStore::secretServiceRunning())
        QSKIP("a secret service runs here");
    DefaultPersistenceService store;
    HVLoginInfo info = login(QStringLiteral("dave12"), QStringLiteral("pa55word"), true);
    store.SaveLoginInfo(&info);
    HVLoginInfo other = login(QStringLiteral("eve123"), QStringLiteral("other-pw"), true);
    store.SaveLoginInfo(&other);
    // Changes the row behind the open store's back. The load below must read the file again to see
    // it; a copy held in memory would still return other-pw.
    QVERIFY(rawExec(dbFile(QStringLiteral("login")),
        { QStringLiteral("update hv_login_info set password=(select password from hv_login_info where "
                         "id='dave12') where id='eve123'") }));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be read")));
    const auto logins = store.LoadLoginInfos({});
    // The source row is untouched and still opens, so the failure concerns the moved value and not
    // the key.
    QCOMPARE(logins.value(QStringLiteral("dave12")).getPassword(), QStringLiteral("pa55word"));
    QVERIFY(logins.value(QStringLiteral("eve123")).getPassword().isEmpty());
}

// A value without the sealed prefix is taken as the password itself. No key is needed for that, so
// this test runs with a secret service present too.
void TestDefaultPersistenceService::clearPasswordOfAnOlderFileIsRead()
{
    DefaultPersistenceService store;
    // The first load creates the table that the insert needs.
    QVERIFY(store.LoadLoginInfos({}).isEmpty());
    QVERIFY(rawExec(dbFile(QStringLiteral("login")),
        { QStringLiteral("insert into hv_login_info (id,password,remember_password,auto_login,last_time,"
                         "login_model,extendParam) values ('frank1','plain-pw',1,0,5,0,'{}')") }));
    QCOMPARE(store.LoadLoginInfos({}).value(QStringLiteral("frank1")).getPassword(), QStringLiteral("plain-pw"));
}

// Two logins are saved and one removed, so a removal that ignored the id would leave the wrong set
// of keys.
void TestDefaultPersistenceService::removeLogin()
{
    DefaultPersistenceService store;
    for (const QString& id : { QStringLiteral("gina12"), QStringLiteral("hank12") }) {
        HVLoginInfo info = login(id, QStringLiteral("pa55word"), true);
        store.SaveLoginInfo(&info);
    }
    store.removeLoginInfo(QStringLiteral("gina12"));
    QCOMPARE(store.LoadLoginInfos({}).keys(), QStringList { "hank12" });
}

// A session is one row per id, written whole at each save: the second save must replace the name
// and the member list and keep the fields that did not change.
void TestDefaultPersistenceService::sessionsSavedReplacedLoaded()
{
    DefaultPersistenceService store;
    HVSession session;
    session.setID(QStringLiteral("room1"));
    session.setName(QStringLiteral("Room one"));
    session.setType(HV_SESSION_ROOM);
    session.setInc(3);
    session.setOwner(QStringLiteral("u9"));
    session.addUser(QStringLiteral("u1"));
    // Making someone an admin also makes them a member: u9 was never passed to addUser, yet the
    // members below are u1, u9, u3, in the order they were added.
    session.addAdmin(QStringLiteral("u9"));
    store.SaveSession(&session);
    session.setName(QStringLiteral("Renamed"));
    session.addUser(QStringLiteral("u3"));
    // Business data added later lands in extendParam without a new column.
    session.setExtendParam(QStringLiteral("newField"), QStringLiteral("x"), QStringLiteral("business"));
    store.SaveSession(&session);

    // No wait is needed between the saves and this load, because reading through the store comes
    // after the writes queued before it.
    const QMap<QString, HVSession> sessions = store.LoadSessions();
    QCOMPARE(sessions.size(), 1);
    const HVSession& loaded = sessions.first();
    QCOMPARE(loaded.getID(), QStringLiteral("room1"));
    QCOMPARE(loaded.getName(), QStringLiteral("Renamed"));
    QCOMPARE(loaded.getInc(), 3u);
    QCOMPARE(loaded.getOwner(), QStringLiteral("u9"));
    QCOMPARE(loaded.members(), (QList<QString> { "u1", "u9", "u3" }));
    QCOMPARE(loaded.admins(), QList<QString> { "u9" });
    QCOMPARE(
        loaded.getExtendParam(QStringLiteral("newField"), QStringLiteral("business")).toString(), QStringLiteral("x"));
}

// The limit picks the newest lines of one session. The result is a map keyed by id, so its own
// order says nothing about time; the test looks for the oldest time among the lines returned.
void TestDefaultPersistenceService::messagesNewestFirst()
{
    DefaultPersistenceService store;
    // Opens the message database, without which messageDB() below would be null.
    QVERIFY(store.LoadSessions().isEmpty());
    QList<HVMessage> many;
    for (int i = 0; i < 1500; ++i)
        many << message(QStringLiteral("s1"), i);
    // Addresses are taken once the list has its final size. Taken while it was still growing, they
    // could dangle when it reallocates.
    QList<HVMessage*> pointers;
    for (HVMessage& m : many)
        pointers << &m;
    // Writes straight to the table and reports success, without passing through the queue that
    // SaveMessage uses.
    QVERIFY(store.messageDB()->saveList(QString::fromLatin1(MessageDB::kMessageTable), pointers));
    for (int i = 0; i < 10; ++i) {
        // These lines are newer than all 1500 of s1. A limit applied before the session filter
        // would spend ten of its places on them, and the size check below would find 990.
        HVMessage m = message(QStringLiteral("s2"), 5000 + i);
        store.SaveMessage(&m);
    }
    // The seventh line is saved last but keeps its old time. It must be replaced in place and must
    // not count as new for the limit.
    HVMessage replaced = message(QStringLiteral("s1"), 7);
    replaced.setBody(QStringLiteral("second state"));
    replaced.setExtendParam(QStringLiteral("localPath"), QStringLiteral("/tmp/x"), QStringLiteral("business"));
    store.SaveMessage(&replaced);

    const QMap<QString, HVMessage> newest = store.LoadMessages(QStringLiteral("s1"), 1000);
    QCOMPARE(newest.size(), 1000);
    // Starts at the largest value so that the first line compared replaces it.
    quint64 oldest = std::numeric_limits<quint64>::max();
    for (const HVMessage& m : newest) {
        QCOMPARE(m.getSessionId(), QStringLiteral("s1"));
        oldest = qMin(oldest, m.getTime());
    }
    // The lines run from 0 to 1499 and the newest 1000 are 500 to 1499, so the oldest one returned
    // lies 500 ms after the base time.
    QCOMPARE(oldest, 1700000000000ull + 500);

    // A limit of 0 means no limit, and so does the -1 used further down. The count stays 1500 and
    // not 1501 because the replaced line kept its row.
    const QMap<QString, HVMessage> all = store.LoadMessages(QStringLiteral("s1"), 0);
    QCOMPARE(all.size(), 1500);
    const HVMessage& seven = all.value(replaced.getID());
    QCOMPARE(seven.getBody(), QStringLiteral("second state"));
    QCOMPARE(seven.getType(), 2u);
    QCOMPARE(seven.getSenderId(), QStringLiteral("u2"));
    QCOMPARE(seven.getTime(), 1700000000007ull);
    QCOMPARE(seven.getExtendParam(QStringLiteral("localPath"), QStringLiteral("business")).toString(),
        QStringLiteral("/tmp/x"));

    QCOMPARE(store.LoadMessages(QStringLiteral("s2"), 1000).size(), 10);
    QCOMPARE(store.LoadMessages(QStringLiteral("s3"), 1000).size(), 0);
    // A limited load compacts nothing: both sessions keep every message.
    QCOMPARE(store.LoadMessages(QStringLiteral("s1"), 0).size(), 1500);
    QCOMPARE(store.LoadMessages(QStringLiteral("s2"), -1).size(), 10);

    // Looked up one by one, within its own session only.
    QVERIFY(store.HasMessage(QStringLiteral("s1"), replaced.getID()));
    QVERIFY(!store.HasMessage(QStringLiteral("s2"), replaced.getID()));
    QVERIFY(!store.HasMessage(QStringLiteral("s1"), QStringLiteral("nosuch")));
    // An empty id is answered with false rather than matching some row.
    QVERIFY(!store.HasMessage(QStringLiteral("s1"), QString()));
}

// A limit of 0 checks the order of the whole session. The 25 makes the cut fall inside the burst,
// where time alone can't decide which lines are newest.
void TestDefaultPersistenceService::linesOfOneTimeComeBackInTheirOrder_data()
{
    QTest::addColumn<int>("limit");
    QTest::newRow("every line") << 0;
    QTest::newRow("the newest") << 25;
}

// Lines of equal time are told apart by their arrival number, which must survive both the file and
// a second save. The ids are made to run against that order so that a fallback to sorting by id
// would show.
void TestDefaultPersistenceService::linesOfOneTimeComeBackInTheirOrder()
{
    QFETCH(int, limit);
    DefaultPersistenceService store;
    // A burst of one millisecond (a forward of several lines) between older
    // and newer lines, ids against their order; one of the burst is stored
    // again later (its status changed) and must not move to the end.
    const quint64 burstTime = 1700000000500ull;
    QStringList order;
    HVMessage before = message(QStringLiteral("s1"), 100);
    store.SaveMessage(&before);
    order << before.getID();
    QList<HVMessage> burst;
    for (int i = 0; i < 30; ++i) {
        HVMessage m = message(QStringLiteral("s1"), 0);
        // Gives distinct two-digit numbers in a jumbled order: i = 0, 1, 2, 3 yield 99, 62, 25,
        // 88. No number repeats within the thirty, because 37 and 100 share no factor.
        m.setID(QStringLiteral("s1_burst%1").arg(99 - (i * 37) % 100, 2, 10, QLatin1Char('0')));
        m.setTime(burstTime);
        store.SaveMessage(&m);
        // Copied after the save, so the copy stored again below carries whatever the save set on
        // the message.
        burst << m;
        order << m.getID();
    }
    HVMessage after = message(QStringLiteral("s1"), 900);
    store.SaveMessage(&after);
    order << after.getID();
    burst[20].setSendStatus(HVMessage::Sent);
    // Same id, same session, new status: the row must change while keeping the place its first
    // save gave it.
    store.SaveMessage(&burst[20]);

    const QMap<QString, HVMessage> loaded = store.LoadMessages(QStringLiteral("s1"), limit);
    // Pointers sorted: assigning a message writes into the table it shares.
    QList<const HVMessage*> byArrival;
    for (const HVMessage& m : loaded)
        byArrival << &m;
    std::sort(byArrival.begin(), byArrival.end(),
        [](const HVMessage* a, const HVMessage* b) { return a->arrival() < b->arrival(); });
    QStringList ids;
    for (const HVMessage* m : qAsConst(byArrival)) {
        // A loaded line must have a number above zero, otherwise the sort above would have nothing
        // to go by.
        QVERIFY(m->arrival() > 0);
        ids << m->getID();
    }
    // With one line before, thirty in the burst and one after, order holds 32 ids. A limit of 25
    // skips the first seven, which are the older line and the first six of the burst, so the
    // expected list begins at the burst's seventh.
    const QStringList expected = limit > 0 ? QStringList(order.mid(order.size() - limit)) : order;
    QCOMPARE(ids, expected);
    QCOMPARE(loaded.value(burst.at(20).getID()).getSendStatus(), unsigned(HVMessage::Sent));

    // Met again in a session, they keep that order.
    HVSession session;
    // Hands the loaded map, which is in id order, to a session. The session must put the latest
    // line last by time and arrival, not by the order in which the map is walked.
    session.batchMessage(loaded);
    QCOMPARE(session.getLatestMessage()->getID(), after.getID());
    // Finds the burst's line with the highest arrival. It must be the last one saved, s1_burst26,
    // although s1_burst99 has the greater id.
    const HVMessage* newestOfBurst = nullptr;
    for (HVMessage* m : session.getMsgList()) {
        if (m->getTime() == burstTime && (!newestOfBurst || m->arrival() > newestOfBurst->arrival()))
            newestOfBurst = m;
    }
    QVERIFY(newestOfBurst);
    QCOMPARE(newestOfBurst->getID(), burst.last().getID());
}

// A line is one room's: the same id sent in another room neither moves nor
// changes it.
void TestDefaultPersistenceService::oneIdInTwoRoomsIsTwoLines()
{
    // A row is identified by session and id together. Were the id alone the key, the copy saved
    // for s2 would replace the line of s1.
    DefaultPersistenceService store;
    HVMessage first = message(QStringLiteral("s1"), 1);
    HVMessage later = message(QStringLiteral("s1"), 2);
    store.SaveMessage(&first);
    store.SaveMessage(&later);
    // Puts both lines in the file first, so the saves in the batch below meet rows that are
    // already written.
    store.waitForWrites();
    // Built from scratch with the same id, so it has the initial status Sending. The SendFailed
    // given to the other room's line must not reach it.
    HVMessage copy = message(QStringLiteral("s1"), 1);
    copy.setSessionId(QStringLiteral("s2"));
    copy.setBody(QStringLiteral("in the other room"));
    // Both on their way to the file, then in it.
    store.BeginWriteBatch();
    store.SaveMessage(&copy);
    first.setSendStatus(HVMessage::SendFailed);
    store.SaveMessage(&first);
    // Asked while the batch is open, so the answer for s2 can only come from a row still held in
    // memory.
    QVERIFY(store.HasMessage(QStringLiteral("s1"), first.getID()));
    QVERIFY(store.HasMessage(QStringLiteral("s2"), first.getID()));
    store.EndWriteBatch();

    const QMap<QString, HVMessage> s1 = store.LoadMessages(QStringLiteral("s1"), 0);
    // Still two lines in s1: the save with the new status replaced its row and did not add one.
    QCOMPARE(s1.keys(), (QStringList { first.getID(), later.getID() }));
    QCOMPARE(s1.value(first.getID()).getBody(), QStringLiteral("body 1"));
    QCOMPARE(s1.value(first.getID()).getSendStatus(), uint(HVMessage::SendFailed));
    const QMap<QString, HVMessage> s2 = store.LoadMessages(QStringLiteral("s2"), 0);
    QCOMPARE(s2.keys(), QStringList { first.getID() });
    QCOMPARE(s2.value(first.getID()).getBody(), QStringLiteral("in the other room"));
    QCOMPARE(s2.value(first.getID()).getSendStatus(), uint(HVMessage::Sending));
    // True because the one id named is the one line s2 has; the second line of s1 must not count
    // against it.
    QVERIFY(store.StoresOnlyMessages(QStringLiteral("s2"), { first.getID() }));

    // Removing one room's line leaves the other's.
    store.removeMessage(QStringLiteral("s2"), first.getID());
    QVERIFY(!store.HasMessage(QStringLiteral("s2"), first.getID()));
    QVERIFY(store.HasMessage(QStringLiteral("s1"), first.getID()));
    QCOMPARE(store.LoadMessages(QStringLiteral("s1"), 0).size(), 2);
}

// A file whose lines were keyed by their id alone is read as it was, its
// rows in their order, and takes a line of the same id in another room.
void TestDefaultPersistenceService::olderFileKeyedByIdKeepsItsLines()
{
    // rawExec creates the database file but not the folder it lies in.
    QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral("localdb"))));
    const QString file = dbFile(QStringLiteral("o1_u1_msg"));
    // The old layout lacks most of today's columns and has one that is no longer used. Row b goes
    // in before row a with the same time, so the stored order is the reverse of the id order and a
    // conversion that sorted by id would be noticed.
    QVERIFY(rawExec(file,
        { QStringLiteral("create table hv_message (id text not null, session_id text, msg_body text, msg_time bigint, "
                         "retired text, PRIMARY KEY(id))"),
            QStringLiteral("create index hv_message_session_time on hv_message (session_id, msg_time)"),
            QStringLiteral("insert into hv_message values ('b','s1','second stored',1700000000000,'x')"),
            QStringLiteral("insert into hv_message values ('a','s1','first stored',1700000000000,'y')") }));

    {
        DefaultPersistenceService store;
        const QMap<QString, HVMessage> old = store.LoadMessages(QStringLiteral("s1"), 0);
        QCOMPARE(old.keys(), (QStringList { "a", "b" }));
        QCOMPARE(old.value(QStringLiteral("a")).getBody(), QStringLiteral("first stored"));
        // Lines of one time come back in the order they were stored.
        QVERIFY(old.value(QStringLiteral("b")).arrival() < old.value(QStringLiteral("a")).arrival());

        HVMessage elsewhere;
        elsewhere.setID(QStringLiteral("b"));
        elsewhere.setSessionId(QStringLiteral("s2"));
        elsewhere.setBody(QStringLiteral("other room"));
        elsewhere.setTime(1700000000001ull);
        // Under the old key this save would overwrite the line b of s1. Both texts being read back
        // below shows that the key has really changed.
        store.SaveMessage(&elsewhere);
        store.waitForWrites();
        QCOMPARE(store.LoadMessages(QStringLiteral("s1"), 0).value(QStringLiteral("b")).getBody(),
            QStringLiteral("second stored"));
        QCOMPARE(store.LoadMessages(QStringLiteral("s2"), 0).value(QStringLiteral("b")).getBody(),
            QStringLiteral("other room"));
    }
    // Read after the store is closed, so this is what the file keeps and not a view of one
    // connection.
    QStringList key;
    for (const QVariantMap& c : rawRows(file, QStringLiteral("PRAGMA table_info('hv_message')"))) {
        // SQLite's pk field is the column's position within the primary key and 0 for other
        // columns, so a key of two columns yields two names.
        if (c.value(QStringLiteral("pk")).toInt() > 0)
            key << c.value(QStringLiteral("name")).toString();
    }
    key.sort();
    QCOMPARE(key, (QStringList { "id", "session_id" }));
    // A column this program no longer writes keeps what it held.
    QCOMPARE(rawRows(file, QStringLiteral("select retired from hv_message where id='a'")).value(0).value("retired"),
        QVariant(QStringLiteral("y")));
    // SQLite can't change the primary key of a table in place. A new table has to take over the
    // rows, and the indexes of the old one go when it is dropped, so the index must be present
    // again afterwards.
    const QList<QVariantMap> indexes
        = rawRows(file, QStringLiteral("select name from sqlite_master where type='index' and tbl_name='hv_message'"));
    QVERIFY(std::any_of(indexes.cbegin(), indexes.cend(), [](const QVariantMap& row) {
        return row.value(QStringLiteral("name")).toString() == QLatin1String("hv_message_session_time");
    }));
}

// Three deletions of decreasing reach: DeleteSession takes the session's row and its lines,
// deleteSessionMessages takes the lines but keeps the row, and removeMessage takes one line.
void TestDefaultPersistenceService::deleteScopes()
{
    DefaultPersistenceService store;
    for (const QString& id : { QStringLiteral("s1"), QStringLiteral("s2") }) {
        HVSession session;
        session.setID(id);
        store.SaveSession(&session);
        for (int i = 0; i < 3; ++i) {
            HVMessage m = message(id, i);
            store.SaveMessage(&m);
        }
    }
    // A fresh record with nothing but the id is enough to name the session to delete.
    HVSession s1;
    s1.setID(QStringLiteral("s1"));
    store.DeleteSession(&s1);
    QCOMPARE(store.LoadSessions().keys(), QStringList { "s2" });
    QVERIFY(store.LoadMessages(QStringLiteral("s1"), 0).isEmpty());
    QCOMPARE(store.LoadMessages(QStringLiteral("s2"), 0).size(), 3);

    store.deleteSessionMessages(QStringLiteral("s2"));
    QCOMPARE(store.LoadSessions().keys(), QStringList { "s2" });
    QVERIFY(store.LoadMessages(QStringLiteral("s2"), 0).isEmpty());

    // Saving into a session whose lines were just deleted must work as before; the deletion
    // concerns just the saves that came before it.
    HVMessage a = message(QStringLiteral("s2"), 1);
    HVMessage b = message(QStringLiteral("s2"), 2);
    store.SaveMessage(&a);
    store.SaveMessage(&b);
    store.removeMessage(QStringLiteral("s2"), a.getID());
    QCOMPARE(store.LoadMessages(QStringLiteral("s2"), 0).keys(), QStringList { b.getID() });
}

// Opens files made with fewer columns. Their rows must stay readable, the missing columns must
// appear, and new saves must be able to use them.
void TestDefaultPersistenceService::olderDatabaseGainsColumns()
{
    QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral("localdb"))));
    QVERIFY(rawExec(dbFile(QStringLiteral("login")),
        { QStringLiteral("create table hv_login_info (id text not null, password text, "
                         "remember_password integer, last_time bigint, PRIMARY KEY(id))"),
            QStringLiteral("insert into hv_login_info values ('ivan12','',0,42)") }));
    // This table has no time column at all, so the old line is loaded below without one.
    QVERIFY(rawExec(dbFile(QStringLiteral("o1_u1_msg")),
        { QStringLiteral("create table hv_message (id text not null, session_id text, msg_body text, "
                         "PRIMARY KEY(id))"),
            QStringLiteral("insert into hv_message values ('old1','s1','hello')") }));

    DefaultPersistenceService store;
    const HVLoginInfo old = store.LoadLoginInfos({}).value(QStringLiteral("ivan12"));
    QCOMPARE(old.getLoginTime(), qint64(42));
    // The store adds the columns while opening the table, which the load above has already brought
    // about.
    QStringList columns;
    for (const QVariantMap& c :
        rawRows(dbFile(QStringLiteral("login")), QStringLiteral("PRAGMA table_info('hv_login_info')")))
        columns << c.value(QStringLiteral("name")).toString();
    for (const char* name : { "auto_login", "extendParam", "login_model" })
        QVERIFY2(columns.contains(QLatin1String(name)), name);

    // Saves over the old row with a value that has its place in the gained extendParam column, so
    // the new column is used and not merely listed.
    HVLoginInfo info = login(QStringLiteral("ivan12"), QString(), false);
    info.setExtendParam(QStringLiteral("VID"), QStringLiteral("v9"), QStringLiteral("business"));
    store.SaveLoginInfo(&info);
    QCOMPARE(store.LoadLoginInfos({})
                 .value(QStringLiteral("ivan12"))
                 .getExtendParam(QStringLiteral("VID"), QStringLiteral("business"))
                 .toString(),
        QStringLiteral("v9"));

    QCOMPARE(
        store.LoadMessages(QStringLiteral("s1"), 0).value(QStringLiteral("old1")).getBody(), QStringLiteral("hello"));
    HVMessage fresh = message(QStringLiteral("s1"), 1);
    store.SaveMessage(&fresh);
    // Loaded with a limit, which orders by the time column this file did not have at first.
    QCOMPARE(store.LoadMessages(QStringLiteral("s1"), 10).value(fresh.getID()).getTime(), fresh.getTime());

    // An older file gains the index the login's per-session reads walk,
    // rather than scanning and sorting every stored message each time.
    QString plan;
    // Asks SQLite how it would run the query without running it. The named index must serve both
    // the session filter and the order by time; "TEMP B-TREE" in the plan would mean that the rows
    // are sorted separately.
    for (const QVariantMap& step : rawRows(dbFile(QStringLiteral("o1_u1_msg")),
             QStringLiteral("EXPLAIN QUERY PLAN select * from hv_message where session_id='s1' "
                            "order by msg_time desc limit 10")))
        plan += step.value(QStringLiteral("detail")).toString() + QLatin1Char('\n');
    QVERIFY2(plan.contains(QLatin1String("USING INDEX hv_message_session_time")), qPrintable(plan));
    QVERIFY2(!plan.contains(QLatin1String("TEMP B-TREE")), qPrintable(plan));
}

// saveList is all or nothing: a list goes in as one transaction and the result says whether it was
// committed.
void TestDefaultPersistenceService::saveList()
{
    DefaultPersistenceService store;
    QVERIFY(store.LoadSessions().isEmpty());
    MessageDB* db = store.messageDB();
    const QString table = QString::fromLatin1(MessageDB::kMessageTable);
    // An empty list counts as success.
    QVERIFY(db->saveList(table, QList<HVMessage*>()));

    // One bad row (no id for the primary key) rolls the whole batch back.
    HVMessage good = message(QStringLiteral("s1"), 1);
    HVMessage bad;
    bad.setSessionId(QStringLiteral("s1"));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("SqliteDB.saveList hv_message")));
    QVERIFY(!db->saveList(table, QList<HVMessage*> { &good, &bad }));
    QVERIFY(store.LoadMessages(QStringLiteral("s1"), 0).isEmpty());

    // The same line goes in by itself, which also shows that the failed call left no transaction
    // open on the connection.
    QVERIFY(db->saveList(table, QList<HVMessage*> { &good }));
    QCOMPARE(store.LoadMessages(QStringLiteral("s1"), 0).keys(), QStringList { good.getID() });
}

// With no usable file the store answers with empty results and a logged error, and still hands out
// a messageDB() that can be called.
void TestDefaultPersistenceService::saveListOnAnUnopenableDatabase()
{
    // A folder where the database file should be.
    QVERIFY(QDir().mkpath(dbFile(QStringLiteral("o1_u1_msg"))));
    DefaultPersistenceService store;
    QVERIFY(store.LoadSessions().isEmpty());
    HVMessage m = message(QStringLiteral("s1"), 1);
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("SqliteDB.saveList hv_message")));
    QVERIFY(!store.messageDB()->saveList(QString::fromLatin1(MessageDB::kMessageTable), QList<HVMessage*> { &m }));
    // SaveMessage returns nothing, so the failure can be seen here only through the load below,
    // which must come back empty rather than wait for a write that can't succeed.
    store.SaveMessage(&m);
    QVERIFY(store.LoadMessages(QStringLiteral("s1"), 0).isEmpty());
}

// Follows nested batches from begin to end: what is held, what passes them by, what forces them
// out and what a refused row costs.
void TestDefaultPersistenceService::writeBatch()
{
    DefaultPersistenceService store;
    QVERIFY(store.LoadSessions().isEmpty());
    const QString file = store.messageDB()->filePath();
    // Reads the names from the file, bypassing the rows the store still holds. They are ordered by
    // session id, so s0 of the other thread comes before s1 and s2 in the lists expected below.
    const auto storedSessions = [&] {
        QStringList names;
        for (const QVariantMap& row : rawRows(file, QStringLiteral("select showname from hv_session order by id")))
            names << row.value(QStringLiteral("showname")).toString();
        return names;
    };
    HVSession room;
    room.setID(QStringLiteral("s1"));
    room.setName(QStringLiteral("first"));
    HVMessage kept = message(QStringLiteral("s1"), 1);
    HVMessage removed = message(QStringLiteral("s1"), 2);

    store.BeginWriteBatch();
    store.SaveSession(&room);
    store.SaveMessage(&kept);
    // Batches nest by count: the matching end below closes just this inner level, and the saves
    // made inside it stay held with the outer ones.
    store.BeginWriteBatch();
    store.SaveMessage(&removed);
    // A second state of a row already held in this batch. The file gets the later name, and
    // "first" does not appear in any of the lists read below.
    room.setName(QStringLiteral("second"));
    store.SaveSession(&room);
    store.EndWriteBatch();
    // Another thread's saves are its own: not held for this batch. Written
    // after the batch's saves were made, yet the batch's are held to its
    // outermost end, not even handed to the writer.
    HVSession other;
    other.setID(QStringLiteral("s0"));
    other.setName(QStringLiteral("other thread"));
    std::unique_ptr<QThread> writer(QThread::create([&] { store.SaveSession(&other); }));
    writer->start();
    QVERIFY(writer->wait(20000));
    // Polled, because the thread's end only means that its save was queued. The exact list also
    // shows that the held session s1 is not in the file yet.
    QTRY_COMPARE_WITH_TIMEOUT(storedSessions(), QStringList { "other thread" }, 20000);
    QVERIFY(rawRows(file, QStringLiteral("select id from hv_message")).isEmpty());

    // A wait on any thread comes after every save made before it, those an
    // open batch holds included.
    std::unique_ptr<QThread> settler(QThread::create([&] { store.waitForWrites(); }));
    settler->start();
    QVERIFY(settler->wait(20000));
    QCOMPARE(storedSessions(), (QStringList { "other thread", "second" }));
    QCOMPARE(rawRows(file, QStringLiteral("select id from hv_message")).size(), 2);

    // Reads and deletions on this thread come after the saves before them.
    QVERIFY(store.HasMessage(QStringLiteral("s1"), removed.getID()));
    // The batch is still open, although the wait above has written its first rows. The removed
    // line must not come back when the batch ends.
    store.removeMessage(QStringLiteral("s1"), removed.getID());
    kept.setBody(QStringLiteral("changed"));
    store.SaveMessage(&kept);
    // A row the table refuses costs only itself.
    HVSession broken;
    // Two errors are expected for one bad row: first the list save that fails because of it, then
    // the attempt to write that row alone. The retry row by row is what lets the saves beside it
    // through.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("SqliteDB.saveList hv_session")));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("SqliteDB.execute SQL.*hv_session")));
    store.SaveSession(&broken);
    HVSession third;
    third.setID(QStringLiteral("s2"));
    third.setName(QStringLiteral("third"));
    store.SaveSession(&third);
    store.EndWriteBatch();

    store.waitForWrites();
    // All three good sessions are there: the row refused in between took neither the one before it
    // nor the one after it along.
    QCOMPARE(storedSessions(), (QStringList { "other thread", "second", "third" }));
    const QMap<QString, HVMessage> messages = store.LoadMessages(QStringLiteral("s1"), 0);
    QCOMPARE(messages.keys(), QStringList { kept.getID() });
    QCOMPARE(messages.first().getBody(), QStringLiteral("changed"));

    // Without a batch every save is queued on its own again.
    room.setName(QStringLiteral("third state"));
    store.SaveSession(&room);
    store.waitForWrites();
    QCOMPARE(storedSessions(), (QStringList { "other thread", "third state", "third" }));
}

// Saves are written by the store's own thread: whoever reads or deletes next,
// on any thread, comes after them, and nothing queued is lost when the store
// goes.
void TestDefaultPersistenceService::queuedSavesComeFirst()
{
    // Declared outside the block because the file is read again after the store has been
    // destroyed.
    QString file;
    {
        DefaultPersistenceService store;
        QVERIFY(store.LoadSessions().isEmpty());
        file = store.messageDB()->filePath();

        // Saved on one thread, read on another at once.
        HVMessage first = message(QStringLiteral("s1"), 1);
        std::unique_ptr<QThread> saver(QThread::create([&] {
            for (int i = 2; i < 200; ++i) {
                HVMessage more = message(QStringLiteral("s1"), i);
                store.SaveMessage(&more);
            }
            store.SaveMessage(&first);
        }));
        saver->start();
        QVERIFY(saver->wait(20000));
        // The loop saves the numbers 2 to 199, which is 198 lines, and the first makes 199. There
        // is no waitForWrites here on purpose: the load has to do the waiting.
        QCOMPARE(store.LoadMessages(QStringLiteral("s1"), 0).size(), 199);
        QVERIFY(store.HasMessage(QStringLiteral("s1"), first.getID()));

        // A deletion is not undone by saves queued before it.
        for (int i = 0; i < 50; ++i) {
            HVMessage doomed = message(QStringLiteral("s2"), i);
            store.SaveMessage(&doomed);
        }
        // Called while the fifty saves may still be queued. If they were written after the
        // deletion ran, the lines would be back in the file.
        store.deleteSessionMessages(QStringLiteral("s2"));
        HVMessage late = message(QStringLiteral("s1"), 500);
        store.SaveMessage(&late);
        store.removeMessage(QStringLiteral("s1"), late.getID());
        store.waitForWrites();
        QVERIFY(rawRows(file, QStringLiteral("select id from hv_message where session_id='s2'")).isEmpty());
        QVERIFY(!store.HasMessage(QStringLiteral("s1"), late.getID()));

        // The last save of a row wins, however many are queued.
        HVSession room;
        room.setID(QStringLiteral("s1"));
        for (int i = 0; i < 100; ++i) {
            room.setName(QStringLiteral("name %1").arg(i));
            store.SaveSession(&room);
        }
        // Queued just before the block ends, so the store's destructor is what must get it into
        // the file.
        HVMessage kept = message(QStringLiteral("s3"), 1);
        store.SaveMessage(&kept);
    }
    // Gone with saves still queued: they are in the file.
    const QList<QVariantMap> sessions = rawRows(file, QStringLiteral("select showname from hv_session"));
    QCOMPARE(sessions.size(), 1);
    QCOMPARE(sessions.first().value(QStringLiteral("showname")).toString(), QStringLiteral("name 99"));
    QCOMPARE(rawRows(file, QStringLiteral("select id from hv_message where session_id='s3'")).size(), 1);
}

using Deletion = std::function<void(DefaultPersistenceService&, HVSession&, HVMessage&)>;
// Lets a QVariant carry the function, which test data columns need. The alias gives the macro one
// name, since the commas in the full type would be read as separate arguments.
Q_DECLARE_METATYPE(Deletion)

void TestDefaultPersistenceService::deletionComesAfterOtherThreadsBatches_data()
{
    // Runs one scenario with each way of deleting. The second column tells whether the session's
    // own row outlives the deletion, which is so in all rows but the first.
    QTest::addColumn<Deletion>("deletion");
    QTest::addColumn<bool>("sessionKept");

    QTest::newRow("session") << Deletion([](DefaultPersistenceService& store, HVSession& room, HVMessage&) {
        store.DeleteSession(&room);
    }) << false;
    QTest::newRow("session's messages") << Deletion([](DefaultPersistenceService& store, HVSession& room, HVMessage&) {
        store.deleteSessionMessages(room.getID());
    }) << true;
    QTest::newRow("message") << Deletion([](DefaultPersistenceService& store, HVSession&, HVMessage& line) {
        store.removeMessage(line.getSessionId(), line.getID());
    }) << true;
    // Replacing the lines with an empty list is a deletion too. The QVERIFY returns just from this
    // lambda when it fails, so the caller still releases the waiting thread.
    QTest::newRow("messages replaced") << Deletion([](DefaultPersistenceService& store, HVSession& room, HVMessage&) {
        QVERIFY(store.replaceSessionMessages(room.getID(), {}));
    }) << true;
}

// What another thread's open batch holds was saved before the deletion: it
// is not written back when that batch ends.
void TestDefaultPersistenceService::deletionComesAfterOtherThreadsBatches()
{
    QFETCH(Deletion, deletion);
    QFETCH(bool, sessionKept);

    DefaultPersistenceService store;
    QVERIFY(store.LoadSessions().isEmpty());
    const QString file = store.messageDB()->filePath();
    HVSession room;
    room.setID(QStringLiteral("s1"));
    HVMessage line = message(QStringLiteral("s1"), 1);

    // The first promise says that the saves are held in the other thread's batch, the second that
    // the deletion is done. This fixes the order as save, delete, end of batch.
    std::promise<void> held;
    std::promise<void> deleted;
    std::unique_ptr<QThread> batcher(QThread::create([&] {
        // A batch belongs to the thread that opened it, so its begin and end both have to be
        // called in here.
        store.BeginWriteBatch();
        store.SaveSession(&room);
        store.SaveMessage(&line);
        held.set_value();
        deleted.get_future().wait();
        store.EndWriteBatch();
    }));
    batcher->start();
    held.get_future().wait();
    // Runs while the other batch is open. The deletion must not wait for that batch to end,
    // because the batch in turn waits for the deletion, and both threads would stand still.
    deletion(store, room, line);
    deleted.set_value();
    QVERIFY(batcher->wait(20000));

    store.waitForWrites();
    // The file is checked first and the store's answer afterwards, so a row forgotten in memory
    // but written back would be caught as well.
    QCOMPARE(rawRows(file, QStringLiteral("select id from hv_session")).size(), sessionKept ? 1 : 0);
    QVERIFY(rawRows(file, QStringLiteral("select id from hv_message")).isEmpty());
    QVERIFY(!store.HasMessage(room.getID(), line.getID()));
}

void TestDefaultPersistenceService::sessionRowIsItsLastSaveAcrossThreads_data()
{
    QTest::addColumn<bool>("batchCopyOlder");
    // How the other copy is saved: alone, alone and written at once, or in
    // a batch of its own.
    QTest::addColumn<int>("otherSave");

    // In the first three rows the held copy has count 0 and the other save has 3, yet the batch
    // may end last. In the last row the held copy is the newer one. The expected count is 3 in
    // each, so neither the first nor the last batch end may decide.
    QTest::newRow("older copy held, newer saved alone") << true << 0;
    QTest::newRow("older copy held, newer already written") << true << 1;
    QTest::newRow("older copy held, newer in a batch ending first") << true << 2;
    QTest::newRow("newer copy held, older saved alone") << false << 0;
}

// A line counted on one thread while another thread's open batch holds the
// session's row as it stood before: the row stored is the session's last
// save, whichever batch ends last, and a restart shows that count.
void TestDefaultPersistenceService::sessionRowIsItsLastSaveAcrossThreads()
{
    QFETCH(bool, batchCopyOlder);
    QFETCH(int, otherSave);

    DefaultPersistenceService store;
    QVERIFY(store.LoadSessions().isEmpty());
    HVSession room;
    room.setID(QStringLiteral("s1"));
    room.setInc(0);

    // The promises also hand the shared session back and forth: one thread changes it while the
    // other is waiting, so the two do not touch it at the same time.
    std::promise<void> held;
    std::promise<void> saved;
    std::unique_ptr<QThread> batcher(QThread::create([&] {
        store.BeginWriteBatch();
        if (batchCopyOlder)
            store.SaveSession(&room);
        held.set_value();
        saved.get_future().wait();
        // Here the batch was opened before the other save, but its own save is made after it, so
        // this one is the newer.
        if (!batchCopyOlder) {
            room.setInc(3);
            store.SaveSession(&room);
        }
        store.EndWriteBatch();
    }));
    batcher->start();
    held.get_future().wait();
    // The older count is already held in the other batch. Writing that copy when the batch ends
    // would put the count back from 3 to 0.
    if (batchCopyOlder)
        room.setInc(3);
    if (otherSave == 2)
        store.BeginWriteBatch();
    store.SaveSession(&room);
    if (otherSave == 2)
        store.EndWriteBatch();
    // Puts the newer row in the file before the other batch ends, so the rule must hold against a
    // row already written and not just against others in the queue.
    if (otherSave == 1)
        store.waitForWrites();
    saved.set_value();
    QVERIFY(batcher->wait(20000));

    store.waitForWrites();
    const QMap<QString, HVSession> loaded = store.LoadSessions();
    QCOMPARE(loaded.keys(), QStringList { QStringLiteral("s1") });
    // Checked through a load, which is what a restart would show the user.
    QCOMPARE(loaded.first().getInc(), 3u);
}

// The first row asks while the writer may be at any point. The second makes sure that it has
// already taken a row and is waiting for the file.
void TestDefaultPersistenceService::lookUpAnswersFromRowsNotWritten_data()
{
    QTest::addColumn<bool>("writerWaits");
    QTest::newRow("as the writer comes") << false;
    QTest::newRow("while the writer waits on the file") << true;
}

// A look-up of one message, or of whether a session stores only some ids,
// answers from the rows not in the file yet (queued, being written, held by
// any thread's batch) without waiting for the writer, and as the file
// answers once they are written. The file's
// write lock, held here by another connection, keeps the writer from
// writing meanwhile; reads go on beside it, also once the writer waits for
// the lock, and every row is written once it is gone.
void TestDefaultPersistenceService::lookUpAnswersFromRowsNotWritten()
{
    QFETCH(bool, writerWaits);
    // Declared before the store and so destroyed after it, which keeps it in place for as long as
    // the store's writer thread may run.
    BusyWaitWatch watch;
    DefaultPersistenceService store;
    QVERIFY(store.LoadSessions().isEmpty());
    const QString file = store.messageDB()->filePath();
    const QString s1 = QStringLiteral("s1");
    const QString s2 = QStringLiteral("s2");
    // The one row that is in the file before the lock is taken. The later ones are known from
    // memory alone while the lock lasts.
    HVMessage written = message(s1, 1);
    store.SaveMessage(&written);
    store.waitForWrites();

    const QString lockName = QStringLiteral("lock");
    {
        QSqlDatabase locker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), lockName);
        locker.setDatabaseName(file);
        QVERIFY(locker.open());
        // Takes SQLite's write lock at once, without waiting for a first write. Other connections
        // can still read, but the store's writer can't begin its own write.
        QVERIFY(QSqlQuery(locker).exec(QStringLiteral("BEGIN IMMEDIATE")));

        HVMessage queued = message(s1, 2);
        store.SaveMessage(&queued);
        // Waits until another thread has run into the lock, so that the queued line is truly in
        // the state of being written when the questions are asked.
        if (writerWaits)
            QTRY_VERIFY_WITH_TIMEOUT(watch.otherThreadWaited(), 20000);
        // The same id saved under another session: a row in each.
        HVMessage moved = message(s1, 3);
        store.SaveMessage(&moved);
        moved.setSessionId(s2);
        store.SaveMessage(&moved);
        HVMessage batched = message(s1, 4);
        // This thread's own batch, left open until after the questions, so the fourth line is held
        // and not queued.
        store.BeginWriteBatch();
        store.SaveMessage(&batched);
        HVMessage elsewhere = message(s1, 5);
        std::promise<void> held;
        std::promise<void> asked;
        // The fifth line is held by a batch of another thread, whose rows must count in the
        // answers given to this one.
        std::unique_ptr<QThread> batcher(QThread::create([&] {
            store.BeginWriteBatch();
            store.SaveMessage(&elsewhere);
            held.set_value();
            asked.get_future().wait();
            store.EndWriteBatch();
        }));
        batcher->start();
        held.get_future().wait();

        // One question with its expected answer. Number 1 is in the file, 2 is queued, 3 is saved
        // in both sessions, 4 and 5 are held by batches, and 6 was not saved anywhere.
        struct LookUp
        {
            QString session;
            QString id;
            bool known;
        };
        const QList<LookUp> lookUps {
            { s1, written.getID(), true },
            { s2, written.getID(), false },
            { s1, queued.getID(), true },
            { s2, queued.getID(), false },
            { s1, moved.getID(), true },
            { s2, moved.getID(), true },
            { s1, batched.getID(), true },
            { s1, elsewhere.getID(), true },
            { s1, message(s1, 6).getID(), false },
        };
        QList<bool> expected;
        for (const LookUp& lookUp : lookUps)
            expected << lookUp.known;
        // Collects the answers without checking them, so the same questions can be asked under the
        // lock and again after it.
        const auto answers = [&] {
            QList<bool> known;
            for (const LookUp& lookUp : lookUps)
                known << store.HasMessage(lookUp.session, lookUp.id);
            return known;
        };
        // One question to StoresOnlyMessages: whether the session has no line outside the given
        // ids. A session without lines, such as s3, gives true even for an empty set.
        struct Only
        {
            QString session;
            QStringList ids;
            bool only;
        };
        const QList<Only> onlies {
            { s1, { written.getID(), queued.getID(), moved.getID(), batched.getID(), elsewhere.getID() }, true },
            // Held by another thread's batch.
            { s1, { written.getID(), queued.getID(), moved.getID(), batched.getID() }, false },
            // In the file.
            { s1, { queued.getID(), moved.getID(), batched.getID(), elsewhere.getID() }, false },
            // The other session's row of the same id.
            { s1, { written.getID(), queued.getID(), batched.getID(), elsewhere.getID() }, false },
            { s2, { moved.getID() }, true },
            { s2, {}, false },
            { QStringLiteral("s3"), {}, true },
        };
        QList<bool> expectedOnly;
        for (const Only& only : onlies)
            expectedOnly << only.only;
        const auto onlyAnswers = [&] {
            QList<bool> answered;
            for (const Only& only : onlies) {
                const QSet<QString> ids(only.ids.cbegin(), only.ids.cend());
                answered << store.StoresOnlyMessages(only.session, ids);
            }
            return answered;
        };
        // Taken now but compared after the lock is gone. A failed check returns from the test, and
        // returning here would leave the other thread waiting while its QThread object is
        // destroyed. A look-up that waited for the writer could not finish under this lock.
        const QList<bool> whileLocked = answers();
        const QList<bool> onlyWhileLocked = onlyAnswers();

        // The other thread ends its batch first, then this one does, and then the lock goes, so
        // all the held rows are queued before the file becomes writable.
        asked.set_value();
        QVERIFY(batcher->wait(20000));
        store.EndWriteBatch();
        QVERIFY(QSqlQuery(locker).exec(QStringLiteral("ROLLBACK")));
        // Closed before the checks; the connection's name can be removed only once the block has
        // ended and the object is gone.
        locker.close();
        QCOMPARE(whileLocked, expected);
        QCOMPARE(onlyWhileLocked, expectedOnly);

        // The same answers once everything is in the file.
        store.waitForWrites();
        // Six rows from five ids: numbers 1, 2, 4 and 5 once each, and number 3 in both sessions.
        QCOMPARE(rawRows(file, QStringLiteral("select id from hv_message")).size(), 6);
        QCOMPARE(answers(), expected);
        QCOMPARE(onlyAnswers(), expectedOnly);
    }
    QSqlDatabase::removeDatabase(lockName);
}

// The writer makes each row later, on its own thread: from what the record
// held when it was saved, not from what it holds by then.
void TestDefaultPersistenceService::rowsAreWhatWasSaved()
{
    // Changes both records right after saving them, when the writer may not have built their rows
    // yet. The load must show the state at the time of the save.
    DefaultPersistenceService store;
    QVERIFY(store.LoadSessions().isEmpty());

    HVMessage line = message(QStringLiteral("s1"), 1);
    line.setBody(QStringLiteral("saved"));
    store.SaveMessage(&line);
    line.setBody(QStringLiteral("changed after"));
    // Adds a parameter the saved state did not have. Finding it in the loaded line would mean that
    // the queued copy still shared its data with the live record.
    line.setExtendParam(QStringLiteral("note"), QStringLiteral("after"), QStringLiteral("business"));

    HVSession room;
    room.setID(QStringLiteral("s1"));
    room.setName(QStringLiteral("saved"));
    room.addUser(QStringLiteral("alice"));
    room.addAdmin(QStringLiteral("bob"));
    store.SaveSession(&room);
    room.setName(QStringLiteral("changed after"));
    room.addUser(QStringLiteral("carol"));
    // Changes the member list in both directions, by one added and one removed, so a list shared
    // with the queued copy would be noticed either way.
    room.removeUser(QStringLiteral("alice"));

    const QMap<QString, HVMessage> lines = store.LoadMessages(QStringLiteral("s1"), 0);
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().getBody(), QStringLiteral("saved"));
    QVERIFY(!lines.first().containsExtendParam(QStringLiteral("note"), QStringLiteral("business")));
    const QMap<QString, HVSession> rooms = store.LoadSessions();
    QCOMPARE(rooms.size(), 1);
    QCOMPARE(rooms.first().getName(), QStringLiteral("saved"));
    // bob is a member because he was made an admin; the saved list has him and alice, and not the
    // carol added later.
    QCOMPARE(rooms.first().members(), (QList<QString>{ QStringLiteral("alice"), QStringLiteral("bob") }));
    QCOMPARE(rooms.first().admins(), QList<QString>{ QStringLiteral("bob") });
    // The live records keep their own changes.
    QCOMPARE(room.members(), (QList<QString>{ QStringLiteral("bob"), QStringLiteral("carol") }));
    QCOMPARE(line.getBody(), QStringLiteral("changed after"));
}

void TestDefaultPersistenceService::linesOfOneTimeFromTwoThreadsKeepTheOrderMet_data()
{
    // The second row makes the writer commit something while the first line is still held, which
    // is when the later line could get into the file too early.
    QTest::addColumn<bool>("commitBetween");
    QTest::newRow("written in one commit") << false;
    QTest::newRow("the later line's commit comes first") << true;
}

// Two lines of one millisecond met on two threads: the first met sits in
// its thread's open batch while the other thread saves the second. At the
// next start they come back in the order they were met.
void TestDefaultPersistenceService::linesOfOneTimeFromTwoThreadsKeepTheOrderMet()
{
    QFETCH(bool, commitBetween);
    const QString room = QStringLiteral("s1");
    HVMessage first = message(room, 1);
    HVMessage second = message(room, 2);
    // Equal times leave the arrival number as the only mark of order between the two lines.
    second.setTime(first.getTime());
    // The numbers are drawn in the order the lines are met, before either is saved. The saves then
    // reach the queue in the opposite order.
    first.setArrival(HVMessage::nextArrival());
    second.setArrival(HVMessage::nextArrival());
    {
        DefaultPersistenceService store;
        QVERIFY(store.LoadSessions().isEmpty());
        const QString file = store.messageDB()->filePath();
        std::promise<void> held;
        std::promise<void> release;
        std::unique_ptr<QThread> batcher(QThread::create([&] {
            store.BeginWriteBatch();
            store.SaveMessage(&first);
            held.set_value();
            release.get_future().wait();
            store.EndWriteBatch();
        }));
        batcher->start();
        held.get_future().wait();
        // Saved outside any batch on this thread, while the line met before it is still held by
        // the other.
        store.SaveMessage(&second);
        // These start at the values checked below, so the row without a commit in between passes
        // the two checks unchanged.
        int writtenBefore = 0;
        bool heldMeanwhile = true;
        if (commitBetween) {
            // A line of another room, saved after, is written: the writer
            // has had its turn at the second line too.
            HVMessage other = message(QStringLiteral("s2"), 3);
            other.setArrival(HVMessage::nextArrival());
            store.SaveMessage(&other);
            QElapsedTimer waited;
            waited.start();
            // Polls the file for up to 20 seconds until the other room's line shows up, which
            // proves that the writer has run since the second line was saved.
            while (rawRows(file, QStringLiteral("select id from hv_message where session_id='s2'")).isEmpty()
                && waited.elapsed() < 20000)
                QTest::qWait(20);
            // Must be 0: the second line is held back until the earlier one can go with it,
            // although a line saved after both is already in the file.
            writtenBefore = rawRows(file, QStringLiteral("select id from hv_message where session_id='s1'")).size();
            // Being held back must not hide the line: the store still answers that it has it.
            heldMeanwhile = store.HasMessage(room, second.getID());
        }
        // The other thread ends its batch before any check can end the test.
        release.set_value();
        QVERIFY(batcher->wait(20000));
        QCOMPARE(writtenBefore, 0);
        QVERIFY(heldMeanwhile);
    }
    // A new store has nothing but the file to go by, so the arrival numbers compared here come
    // from what was stored.
    DefaultPersistenceService restarted;
    const QMap<QString, HVMessage> loaded = restarted.LoadMessages(room, 0);
    QCOMPARE(loaded.size(), 2);
    QVERIFY(loaded.value(first.getID()).arrival() < loaded.value(second.getID()).arrival());
}

// A line the file refuses even on its own is named with its room in the
// log; the store then answers that it does not hold it, and its
// neighbours are stored.
void TestDefaultPersistenceService::lineThatFailsAloneIsNamedAndNotStored()
{
    // Opening the database first creates the table that the trigger is attached to.
    DefaultPersistenceService store;
    QVERIFY(store.LoadSessions().isEmpty());
    const QString file = store.messageDB()->filePath();
    // Makes SQLite refuse the insert of one line by its id, s1_m00002, which is what message("s1",
    // 2) produces. The table and the other lines are left as they are.
    QVERIFY(rawExec(file, { QStringLiteral("create trigger refuse before insert on hv_message when new.id='s1_m00002' "
                                           "begin select raise(abort, 'refused'); end") }));
    HVMessage before = message(QStringLiteral("s1"), 1);
    HVMessage refused = message(QStringLiteral("s1"), 2);
    HVMessage after = message(QStringLiteral("s1"), 3);
    // An exact text, not a pattern: the line's id and its session must both be named. The test
    // fails if this warning does not come.
    QTest::ignoreMessage(QtWarningMsg, "message s1_m00002 of session s1 not stored");
    // A batch hands the three lines over together, with the refused one in the middle, so it has a
    // neighbour on either side that must get through.
    store.BeginWriteBatch();
    for (HVMessage* m : { &before, &refused, &after })
        store.SaveMessage(m);
    store.EndWriteBatch();
    store.waitForWrites();
    // The refused line must also be dropped from the rows the store answers from before they are
    // written. Otherwise it would go on claiming a line that is not in the file.
    QVERIFY(!store.HasMessage(QStringLiteral("s1"), refused.getID()));
    QVERIFY(store.HasMessage(QStringLiteral("s1"), before.getID()));
    QCOMPARE(store.LoadMessages(QStringLiteral("s1"), 0).keys(), (QStringList { before.getID(), after.getID() }));
}

// A disk that does not answer (here: the file held by another connection)
// keeps the end of the event loop waiting for the rows only so long; the
// rows are written once it answers.
void TestDefaultPersistenceService::quitWaitsForTheDiskWithinItsBound()
{
    // Holds the file locked, lets a row queue up and plays the end of the application. The waiting
    // must be limited in time, and the row must not be lost by that.
    DefaultPersistenceService store;
    QVERIFY(store.LoadSessions().isEmpty());
    const QString file = store.messageDB()->filePath();
    sqlite3* holder = nullptr;
    QCOMPARE(sqlite3_open(file.toUtf8().constData(), &holder), SQLITE_OK);
    // Closes the handle when the test returns at any point, which rolls back an open transaction
    // and frees the file. It is declared after the store and so runs before the store's
    // destructor, which then finds the file unlocked for its remaining rows.
    const auto close = qScopeGuard([holder] { sqlite3_close(holder); });
    QCOMPARE(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    HVMessage line = message(QStringLiteral("s1"), 1);
    store.SaveMessage(&line);
    // With a limit of 50 ms the wait gives up and returns false; the row stays queued.
    QVERIFY(!store.waitForWrites(50));

    // This warning is the proof that the wait at exit ended by its limit, since the lock is still
    // held at that point.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^exit: rows still being written")));
    // Calls the signal by name, as it is not meant to be emitted from outside. The direct
    // connection runs its receivers before returning, while the application object itself goes on
    // living for the rest of the test.
    QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));

    // Frees the file. The writer must then manage by itself the row it could not write before.
    QCOMPARE(sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    QVERIFY(store.waitForWrites(30000));
    QCOMPARE(store.LoadMessages(QStringLiteral("s1"), 0).keys(), QStringList { line.getID() });
}

// Supplies a main with a QCoreApplication and no GUI. The exit test needs that object, and the
// polling tests need its event loop. The moc output is included below because the Q_OBJECT class
// is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestDefaultPersistenceService)
#include "tst_defaultpersistenceservice.moc"
