/*
 * Runs the updater's loop against a fake REST server, which answers the version request, and a
 * fake store, which serves the package. Before each test init() lays out a new home folder with
 * version 12 and an old a.js. Most tests then store a zip, set the reply and let runOneCycle()
 * take the loop through one check on its own thread, and afterwards compare the files, the
 * updateFinish signals and the package requests. The others call the address check directly or
 * watch the long wait between two checks. The servers live as long as the test object, so their
 * request lists are emptied each time.
 */
#include "PHPUpdater_wfn.h"

#include "ApiServiceBase.h"
#include "FakeOssServer.h"
#include "FakeRestServer.h"
#include "HVConfiger.h"
#include "HVOssInterface.h"
#include "PooledWakeUps.h"
#include "TestHome.h"
#include "ZipFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>

using Entries = QList<QPair<QString, QByteArray>>;

namespace {

constexpr auto kPackageKey = "php/13.zip";

// Nests the version under result and appVersion. The digest is added only when a key is given, so
// versionReply(13, 0) offers a package without one.
QVariantMap versionReply(int versionCode, int forcible, const QString& digestKey = QString(),
    const QString& digest = QString(), const QString& path = QString::fromLatin1(kPackageKey))
{
    QVariantMap version { { "versionCode", versionCode }, { "downloadPath", path }, { "isForcible", forcible } };
    if (!digestKey.isEmpty())
        version.insert(digestKey, digest);
    return QVariantMap { { "retCode", "200" }, { "result", QVariantMap { { "appVersion", version } } } };
}

} // namespace

class TestPHPUpdater : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void versions_data();
    void versions();
    void failedMoveRestoresBackup();
    void hostilePackagesAreRefused_data();
    void hostilePackagesAreRefused();
    void digestIsChecked_data();
    void digestIsChecked();
    void downloadIsRetried();
    void packageWithoutDigestNeedsHttpsFromTheStore_data();
    void packageWithoutDigestNeedsHttpsFromTheStore();
    void storesOwnBucketOverHttps_data();
    void storesOwnBucketOverHttps();
    // Last: it ends the application's event loop.
    void quittingEndsTheWait();
    void sleepsBetweenChecks();

private:
    QString home(const QString& relative) const { return m_home->filePath(relative); }
    bool putPackage(const Entries& entries);
    void answer(const QVariantMap& reply);
    // The version reply offering the stored package with its digest: the
    // store here speaks plain http, where only a digest vouches for a package.
    QVariantMap signedReply(int versionCode, int forcible);
    // Runs the loop on a thread of its own until the check was answered and
    // what followed it is done, then stops it.
    void runOneCycle(PHPUpdater& updater, int packageGets);
    QStringList workFolders() const;

    std::unique_ptr<TestHome> m_home;
    FakeRestServer m_rest;
    FakeOssServer m_oss;
    // The static RetryInterval as it was before the tests, put back in cleanupTestCase().
    int m_retryInterval = 0;
};

void TestPHPUpdater::initTestCase()
{
    QVERIFY(m_rest.start());
    QVERIFY(m_oss.start());
    m_retryInterval = ApiServiceBase::RetryInterval;
    ApiServiceBase::RetryInterval = 0;
    HVOssInterface* oss = HVOssInterface::GetInstance();
    QVERIFY(oss->InitOss(m_oss.endpoint(), m_oss.accessKeyId(), m_oss.accessKeySecret(), m_oss.bucket(),
        QStringLiteral("oss.example.com")));
    oss->setUserPhoneSource([] { return QStringLiteral("139"); });
}

void TestPHPUpdater::cleanupTestCase()
{
    HVOssInterface::GetInstance()->UninitOss();
    ApiServiceBase::RetryInterval = m_retryInterval;
}

void TestPHPUpdater::init()
{
    m_home = std::make_unique<TestHome>();
    m_rest.clearRequests();
    m_oss.clearRequests();
    // The slash and the blank at the end are deliberate: requests are expected at
    // /ctx/tks2-self/sys901, so both must be dropped before "-self" is joined to the last segment.
    HVConfiger::instance()->setApiUrl(m_rest.baseUrl() + QStringLiteral("/ctx/tks2/ "));
    HVConfiger::instance()->setSingleGroup(QStringLiteral("7"));
    // The installed state the tests count on: 13 is newer than this, 12 and 11 are not.
    QVERIFY(m_home->writeFile(QStringLiteral("static/version.txt"), "12"));
    QVERIFY(m_home->writeFile(QStringLiteral("static/jzt/a.js"), "old a"));
}

void TestPHPUpdater::cleanup()
{
    // Runs once the test function has returned, so its local updater is gone before the home
    // folder is.
    m_home.reset();
}

bool TestPHPUpdater::putPackage(const Entries& entries)
{
    const QString zip = home(QStringLiteral("package.zip"));
    if (!writeZip(zip, entries))
        return false;
    const QByteArray data = readAll(zip);
    // The zip is only a stepping stone: it leaves the home folder before the updater runs there.
    QFile::remove(zip);
    return m_oss.putObject(QString::fromLatin1(kPackageKey), data);
}

void TestPHPUpdater::answer(const QVariantMap& reply)
{
    // The reply is captured by value, since the handler runs long after answer() has returned. A
    // request for another path gets a 404.
    m_rest.setHandler([reply](const FakeRestServer::Recorded& recorded) {
        return recorded.request.path.endsWith(QLatin1String("/sys901")) ? FakeRestServer::json(reply)
                                                                        : FakeRestServer::json(QVariantMap(), 404);
    });
}

QVariantMap TestPHPUpdater::signedReply(int versionCode, int forcible)
{
    // Hashes the bytes the store holds now, so putPackage() has to come first; a package stored
    // later would no longer match the reply.
    const QByteArray package = m_oss.object(QString::fromLatin1(kPackageKey));
    return versionReply(versionCode, forcible, QStringLiteral("sha256"),
        QString::fromLatin1(QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex()));
}

QStringList TestPHPUpdater::workFolders() const
{
    return QDir(m_home->path()).entryList({ QStringLiteral("up_temp_*") }, QDir::Dirs);
}

// packageGets is the number of downloads to wait for: 1 as a rule, 2 when the first one fails, 0
// when none may happen. With 0 the second wait is over as soon as no work folder exists, and
// joining the thread is what settles the result.
void TestPHPUpdater::runOneCycle(PHPUpdater& updater, int packageGets)
{
    // Set before the thread starts, so the loop does not read the timing while it changes.
    updater.setTiming({ 0, 20, 300, 1001 });
    std::unique_ptr<QThread> thread(QThread::create([&updater] { updater.run(); }));
    thread->start();
    QVERIFY(m_rest.waitForRequests(QStringLiteral("/ctx/tks2-self/sys901"), 1, 10000));
    // A cycle that fetched the package is over once its work folder is gone.
    QTRY_VERIFY_WITH_TIMEOUT(
        m_oss.requests("GET", kPackageKey).size() >= packageGets && workFolders().isEmpty(), 10000);
    // Neither an installed nor a refused package may end the loop; it runs until requestStop().
    QVERIFY(!thread->isFinished());
    updater.requestStop();
    // The thread uses the caller's updater by reference and fills the caller's signal spy
    // directly, so it must have ended before the caller reads the spy or leaves its scope.
    QVERIFY(thread->wait(10000));
    // One check means one version request, also when the package was refused or its download
    // repeated.
    QCOMPARE(m_rest.requests().size(), 1);
    const auto recorded = m_rest.requests().first();
    QVERIFY(recorded.request.path.endsWith(QLatin1String("/tks2-self/sys901")));
    QCOMPARE(recorded.map().value("param").toMap().value("appCode").toString(), QStringLiteral("TKSSELF_PHP"));
}

void TestPHPUpdater::versions_data()
{
    QTest::addColumn<QByteArray>("installed"); // "-" for no version file
    QTest::addColumn<int>("offered");
    QTest::addColumn<int>("forcible");
    QTest::addColumn<bool>("updates");

    // The forcible flag is set here and in the next row to show that it does not bring in a
    // version that is not newer.
    QTest::newRow("same version") << QByteArray("12") << 12 << 1 << false;
    QTest::newRow("older offered") << QByteArray("12") << 11 << 1 << false;
    QTest::newRow("newer, forcible") << QByteArray("12") << 13 << 1 << true;
    // The flag does not decide whether a newer version is installed, only what updateFinish
    // reports.
    QTest::newRow("newer, not forcible") << QByteArray("12") << 13 << 0 << true;
    // Without a usable number the installed pages count as older, so 13 is installed; the two rows
    // below expect the same.
    QTest::newRow("no version file") << QByteArray("-") << 13 << 0 << true;
    QTest::newRow("empty version file") << QByteArray("") << 13 << 0 << true;
    QTest::newRow("dotted version is 0") << QByteArray("0.0.0.0") << 13 << 1 << true;
}

void TestPHPUpdater::versions()
{
    QFETCH(QByteArray, installed);
    QFETCH(int, offered);
    QFETCH(int, forcible);
    QFETCH(bool, updates);
    if (installed == "-")
        QVERIFY(QFile::remove(home(QStringLiteral("static/version.txt"))));
    else
        QVERIFY(m_home->writeFile(QStringLiteral("static/version.txt"), installed));
    QVERIFY(putPackage(Entries {
        { "static/", {} }, { "static/jzt/", {} }, { "static/jzt/a.js", "new a" }, { "static/jzt/b.js", "new b" } }));
    answer(signedReply(offered, forcible));

    PHPUpdater_wfn updater;
    QSignalSpy finished(&updater, &PHPUpdater::updateFinish);
    runOneCycle(updater, updates ? 1 : 0);

    if (updates) {
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), forcible != 0);
        // The package holds no version.txt, so the number found here was written by the updater
        // from the reply.
        QCOMPARE(readAll(home(QStringLiteral("static/version.txt"))), QByteArray::number(offered));
        QCOMPARE(readAll(home(QStringLiteral("static/jzt/a.js"))), QByteArray("new a"));
        QCOMPARE(readAll(home(QStringLiteral("static/jzt/b.js"))), QByteArray("new b"));
        QCOMPARE(m_oss.requests("GET", kPackageKey).size(), 1);
    } else {
        QCOMPARE(finished.size(), 0);
        QCOMPARE(readAll(home(QStringLiteral("static/version.txt"))), installed);
        QCOMPARE(readAll(home(QStringLiteral("static/jzt/a.js"))), QByteArray("old a"));
        // The version alone settles it: a package that is not newer is not even downloaded.
        QVERIFY(m_oss.requests("GET", kPackageKey).isEmpty());
    }
}

// An update is all or nothing. When b.js cannot be put in place, a.js must read "old a" again even
// if it had been replaced already, and version.txt must stay at 12 so that 13 still counts as
// newer.
void TestPHPUpdater::failedMoveRestoresBackup()
{
    // A folder with content where the package has a file: that move fails.
    QVERIFY(m_home->writeFile(QStringLiteral("static/jzt/b.js/inside"), "x"));
    QVERIFY(putPackage(
        Entries { { "static/jzt/a.js", "new a" }, { "static/jzt/b.js", "new b" }, { "static/jzt/c.js", "new c" } }));
    answer(signedReply(13, 1));

    PHPUpdater_wfn updater;
    QSignalSpy finished(&updater, &PHPUpdater::updateFinish);
    runOneCycle(updater, 1);

    // The package did arrive, so what stopped the update came after the download.
    QCOMPARE(m_oss.requests("GET", kPackageKey).size(), 1);
    QCOMPARE(finished.size(), 0);
    QCOMPARE(readAll(home(QStringLiteral("static/version.txt"))), QByteArray("12"));
    QCOMPARE(readAll(home(QStringLiteral("static/jzt/a.js"))), QByteArray("old a"));
    QCOMPARE(readAll(home(QStringLiteral("static/jzt/b.js/inside"))), QByteArray("x"));
}

void TestPHPUpdater::hostilePackagesAreRefused_data()
{
    QTest::addColumn<Entries>("entries");
    // The path, relative to the home folder, that must not exist afterwards; empty when the row
    // has none to look for.
    QTest::addColumn<QString>("escaped");

    // static/../evil.js would land in the home folder itself, beside static. The good a.js in this
    // row and the next two shows that one bad entry refuses the whole package.
    QTest::newRow("parent segments") << Entries { { "static/jzt/a.js", "new a" }, { "static/../evil.js", "x" } }
                                     << "evil.js";
    // This path stays inside the home folder, but a package may write only below static.
    QTest::newRow("outside static") << Entries { { "static/jzt/a.js", "new a" }, { "config/jztwfn.sys", "x" } }
                                    << "config/jztwfn.sys";
    QTest::newRow("symbolic link") << Entries { { "static/jzt/a.js", "new a" }, { "static/l -> /etc/passwd", {} } }
                                   << "static/l";
    // A folder entry alone leaves nothing to install, which counts as a refusal and not as an
    // update to 13.
    QTest::newRow("no files") << Entries { { "static/", {} } } << QString();
}

void TestPHPUpdater::hostilePackagesAreRefused()
{
    QFETCH(Entries, entries);
    QFETCH(QString, escaped);
    QVERIFY(putPackage(entries));
    // The digest matches, so the refusal can only come from what the package contains.
    answer(signedReply(13, 1));

    PHPUpdater_wfn updater;
    QSignalSpy finished(&updater, &PHPUpdater::updateFinish);
    runOneCycle(updater, 1);

    // Exactly one download: a refused package is not fetched again within the check.
    QCOMPARE(m_oss.requests("GET", kPackageKey).size(), 1);
    QCOMPARE(finished.size(), 0);
    QCOMPARE(readAll(home(QStringLiteral("static/version.txt"))), QByteArray("12"));
    QCOMPARE(readAll(home(QStringLiteral("static/jzt/a.js"))), QByteArray("old a"));
    // exists() follows a link and is false when its target is missing, so a link left behind is
    // looked for separately.
    if (!escaped.isEmpty())
        QVERIFY(!QFileInfo(home(escaped)).exists() && !QFileInfo(home(escaped)).isSymLink());
}

void TestPHPUpdater::digestIsChecked_data()
{
    // The name of the digest's field in the reply, which also tells the updater which algorithm to
    // use.
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("matching");

    QTest::newRow("md5 matches") << "md5" << true;
    QTest::newRow("md5 differs") << "md5" << false;
    QTest::newRow("sha256 matches") << "sha256" << true;
    QTest::newRow("sha256 differs") << "sha256" << false;
}

void TestPHPUpdater::digestIsChecked()
{
    QFETCH(QString, key);
    QFETCH(bool, matching);
    QVERIFY(putPackage(Entries { { "static/jzt/a.js", "new a" } }));
    const QByteArray package = m_oss.object(QString::fromLatin1(kPackageKey));
    const auto algorithm = key == "md5" ? QCryptographicHash::Md5 : QCryptographicHash::Sha256;
    // Upper case on purpose: the digest has to match whatever the case of its hex digits.
    QByteArray digest = QCryptographicHash::hash(package, algorithm).toHex().toUpper();
    // The digest of the package plus one byte is well formed, so it fails on its value and not on
    // its length or characters.
    if (!matching)
        digest = QCryptographicHash::hash(package + "x", algorithm).toHex();
    answer(versionReply(13, 0, key, QString::fromLatin1(digest)));

    PHPUpdater_wfn updater;
    QSignalSpy finished(&updater, &PHPUpdater::updateFinish);
    // One download in every row, as the digest can be compared only after the package has arrived.
    runOneCycle(updater, 1);

    QCOMPARE(finished.size(), matching ? 1 : 0);
    QCOMPARE(readAll(home(QStringLiteral("static/jzt/a.js"))), matching ? QByteArray("new a") : QByteArray("old a"));
    QCOMPARE(readAll(home(QStringLiteral("static/version.txt"))), matching ? QByteArray("13") : QByteArray("12"));
}

void TestPHPUpdater::downloadIsRetried()
{
    QVERIFY(putPackage(Entries { { "static/jzt/a.js", "new a" } }));
    // The first GET is answered with 404 and the second delivers the package, hence the 2 passed
    // to runOneCycle() and the 2 requests counted at the end.
    m_oss.failNext("GET", QString::fromLatin1(kPackageKey), QString(), 404);
    answer(signedReply(13, 0));

    PHPUpdater_wfn updater;
    QSignalSpy finished(&updater, &PHPUpdater::updateFinish);
    runOneCycle(updater, 2);

    QCOMPARE(finished.size(), 1);
    QCOMPARE(readAll(home(QStringLiteral("static/jzt/a.js"))), QByteArray("new a"));
    QCOMPARE(m_oss.requests("GET", kPackageKey).size(), 2);
}

void TestPHPUpdater::packageWithoutDigestNeedsHttpsFromTheStore_data()
{
    QTest::addColumn<QString>("path"); // "STORE" stands for the store's own address

    QTest::newRow("object key, plain http store") << QString::fromLatin1(kPackageKey);
    QTest::newRow("plain http address of the store") << QStringLiteral("STORE/php/13.zip");
    QTest::newRow("https address of another host") << QStringLiteral("https://pages.example.net/php/13.zip");
    // The bucket is named in front of the store's host here, and it is not the configured one.
    QTest::newRow("https address of another bucket on the store's host")
        << QStringLiteral("https://someone.127.0.0.1/php/13.zip");
}

void TestPHPUpdater::packageWithoutDigestNeedsHttpsFromTheStore()
{
    QFETCH(QString, path);
    path.replace(QStringLiteral("STORE"), m_oss.endpoint() + QLatin1Char('/') + m_oss.bucket());
    QVERIFY(putPackage(Entries { { "static/jzt/a.js", "new a" } }));
    // No digest key is passed, so only the package's address can speak for it.
    answer(versionReply(13, 0, QString(), QString(), path));

    PHPUpdater_wfn updater;
    QSignalSpy finished(&updater, &PHPUpdater::updateFinish);
    // Has to be registered before the cycle runs. It also makes the warning compulsory: the test
    // fails when no such message comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not installed: the reply gives no digest")));
    runOneCycle(updater, 0);

    // Nothing is fetched, the installed pages stay.
    QVERIFY(m_oss.requests("GET", kPackageKey).isEmpty());
    QCOMPARE(finished.size(), 0);
    QCOMPARE(readAll(home(QStringLiteral("static/jzt/a.js"))), QByteArray("old a"));
    QCOMPARE(readAll(home(QStringLiteral("static/version.txt"))), QByteArray("12"));
}

// The bucket is "pages" in every row. An address passes when it uses https and names that bucket
// either in front of the store's host or as the first path segment; a bare object key depends on
// the endpoint alone.
void TestPHPUpdater::storesOwnBucketOverHttps_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<bool>("accepted");
    const QString store = QStringLiteral("https://oss.example.com");
    QTest::newRow("object key, https store") << "php/13.zip" << store << true;
    // An endpoint without a scheme does not count as https.
    QTest::newRow("object key, bare host") << "php/13.zip" << "oss.example.com" << false;
    QTest::newRow("object key, http store") << "php/13.zip" << "http://oss.example.com" << false;
    QTest::newRow("bucket's host") << "https://pages.oss.example.com/php/13.zip" << store << true;
    QTest::newRow("bucket's host, other case") << "https://Pages.OSS.example.com/php/13.zip" << store << true;
    QTest::newRow("bucket in the path") << "https://oss.example.com/pages/php/13.zip" << store << true;
    QTest::newRow("other bucket's host") << "https://evil.oss.example.com/php/13.zip" << store << false;
    // The host ends in "pages.oss.example.com", so comparing only the end of the name would let it
    // through.
    QTest::newRow("bucket's name inside another's") << "https://xpages.oss.example.com/php/13.zip" << store << false;
    QTest::newRow("below the bucket's host") << "https://a.pages.oss.example.com/php/13.zip" << store << false;
    // "pages" is the second segment here; the bucket is the first one, "evil".
    QTest::newRow("other bucket in the path") << "https://oss.example.com/evil/pages/13.zip" << store << false;
    QTest::newRow("store's host without a bucket") << "https://oss.example.com/13.zip" << store << false;
    QTest::newRow("plain http bucket") << "http://pages.oss.example.com/php/13.zip" << store << false;
    // What stands before the @ is a user name; the host asked would be evil.net.
    QTest::newRow("user part") << "https://pages.oss.example.com@evil.net/php/13.zip" << store << false;
    QTest::newRow("no store") << "https://pages.oss.example.com/php/13.zip" << "" << false;
    // The client resolves dot segments before it asks: another bucket.
    QTest::newRow("parent segment after the bucket") << "https://oss.example.com/pages/../evil/13.zip" << store << false;
    QTest::newRow("encoded parent segment") << "https://oss.example.com/pages/%2e%2e/evil/13.zip" << store << false;
    QTest::newRow("encoded parent segment, capitals") << "https://oss.example.com/pages/%2E%2E/evil/13.zip" << store
                                                      << false;
    QTest::newRow("half-encoded parent segment") << "https://oss.example.com/pages/.%2e/evil/13.zip" << store << false;
    QTest::newRow("backslashes") << "https://oss.example.com/pages/..\\evil/13.zip" << store << false;
    QTest::newRow("encoded backslash") << "https://oss.example.com/pages/..%5Cevil/13.zip" << store << false;
    QTest::newRow("current segment") << "https://oss.example.com/pages/./13.zip" << store << false;
    // Refused although the path stays in the bucket: a dot segment is not resolved and weighed,
    // its presence is enough.
    QTest::newRow("parent segment in the bucket's host") << "https://pages.oss.example.com/php/../13.zip" << store
                                                          << false;
    // The key rule has this exception: the two parent segments climb out of php and then out of
    // the bucket.
    QTest::newRow("object key with a parent segment") << "php/../../evil/13.zip" << store << false;
    // Only a whole segment of dots counts; "..13...zip" is an ordinary file name.
    QTest::newRow("dots inside a name") << "https://oss.example.com/pages/php/..13...zip" << store << true;
}

void TestPHPUpdater::storesOwnBucketOverHttps()
{
    QFETCH(QString, url);
    QFETCH(QString, endpoint);
    QFETCH(bool, accepted);
    QCOMPARE(PHPUpdater::comesOverHttpsFromStore(url, endpoint, QStringLiteral("pages")), accepted);
}

void TestPHPUpdater::quittingEndsTheWait()
{
    // The offered 12 equals the installed version, so the loop goes from the check to its wait
    // without a download.
    answer(versionReply(12, 0));
    PHPUpdater_wfn updater; // the real five-minute wait
    std::unique_ptr<QThread> thread(QThread::create([&updater] { updater.run(); }));
    thread->start();
    QVERIFY(m_rest.waitForRequests(QStringLiteral("/ctx/tks2-self/sys901"), 1, 10000));
    QVERIFY(!thread->isFinished());
    // The end of the application's event loop ends the five-minute wait.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    // The timer is queued before exec(), so quit() is called inside the running loop; called
    // before it, quit() would have no effect.
    QCoreApplication::exec();
    // No requestStop() here. Five seconds are far less than the five-minute wait, so the thread
    // can end in time only if quitting cut the wait short.
    QVERIFY(thread->wait(5000));
    QCOMPARE(m_rest.requests().size(), 1);
}

void TestPHPUpdater::sleepsBetweenChecks()
{
    // Five minutes pass between two checks; waiting them out in steps of
    // 300 ms, the loop woke three times a second meanwhile.
    answer(versionReply(12, 0));
    // Empties the pool first, so that work left from earlier tests does not add to the wake-ups
    // counted below.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    PHPUpdater_wfn updater;
    updater.start();
    QVERIFY(m_rest.waitForRequests(QStringLiteral("/ctx/tks2-self/sys901"), 1, 10000));
    // The window takes in the end of the check itself (a few wake-ups).
    const qint64 before = pooledWakeUps();
    QTest::qWait(6000);
    const qint64 wakeUps = pooledWakeUps() - before;
    updater.requestStop();
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    // In steps of 300 ms the 6000 ms window would hold about 20 wake-ups. The limit of 8 lies well
    // below that and still leaves room for the end of the check.
    QVERIFY2(wakeUps < 8, qPrintable(QString::number(wakeUps)));
    QCOMPARE(m_rest.requests().size(), 1);
}

QTEST_GUILESS_MAIN(TestPHPUpdater)
#include "tst_phpupdater.moc"
