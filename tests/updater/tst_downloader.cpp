// The package download against loopback servers: resumed transfers, a
// server that ignores the range, failures that leave no package, progress
// without a length, a stop in the middle, and TLS trust.
#include "Downloader.h"
#include "FakeFileServer.h"
#include "FakeTlsServer.h"
#include "TestCertificates.h"
#include "UpdateZip.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <curl/curl.h>

using Step = FakeFileServer::Step;
// Lets a Step travel in a QVariant; the QList<Step> column of transfers_data needs this, and it
// must stand before that use.
Q_DECLARE_METATYPE(FakeFileServer::Step)

class TstDownloader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void transfers_data();
    void transfers();
    void stalledResumesGiveUp();
    void stopEndsTheRunOnce();
    void unopenablePackageEndsOnce();
    void trustAndProtocols_data();
    void trustAndProtocols();

private:
    // Runs one transfer to its end; the spies see every signal.
    void download(const QString& url);

    // One folder for the whole run, unlike the package path, which init sets for each test.
    QTemporaryDir m_dir;
    QByteArray m_body;
    QString m_package;
    Downloader* m_downloader = nullptr;
    std::unique_ptr<QSignalSpy> m_progress;
    std::unique_ptr<QSignalSpy> m_finished;
};

void TstDownloader::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QCOMPARE(curl_global_init(CURL_GLOBAL_ALL), CURLE_OK);
    m_body.resize(200 * 1024);
    // The fixed seed gives the same 204,800 bytes on each run. Varied content makes a part written
    // at the wrong offset show up in the comparison.
    QRandomGenerator generator(7);
    for (char& c : m_body)
        c = static_cast<char>(generator.bounded(256));
}

void TstDownloader::cleanupTestCase()
{
    curl_global_cleanup();
}

void TstDownloader::init()
{
    m_package = m_dir.filePath(QStringLiteral("%1.zip").arg(QTest::currentTestFunction()));
    // currentTestFunction does not include the data row, so the rows of one test share this path
    // and a package from the row before must go.
    QFile::remove(m_package);
    // The policy is static and outlives the instance; this undoes what trustAndProtocols set.
    Downloader::setPolicy({ QString(), true });
    m_downloader = Downloader::createInstance();
    // Both spies are attached before a transfer starts, so no signal is missed.
    m_progress = std::make_unique<QSignalSpy>(m_downloader, &Downloader::signalDownloadProcess);
    m_finished = std::make_unique<QSignalSpy>(m_downloader, &Downloader::signalReplyFinished);
}

void TstDownloader::cleanup()
{
    // Also runs after a failed check, when a transfer may still be going. Without the stop, wait
    // could block until that transfer ended by itself.
    Downloader::stop();
    m_downloader->wait();
    m_progress.reset();
    m_finished.reset();
    delete m_downloader;
    m_downloader = nullptr;
}

void TstDownloader::download(const QString& url)
{
    m_downloader->start(url, m_package);
    // No event loop runs here. QSignalSpy connects directly, so the signals are recorded by the
    // time wait returns.
    m_downloader->wait();
}

void TstDownloader::transfers_data()
{
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QList<QByteArray>>("ranges");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<bool>("progress");

    // An empty entry stands for a request without a range.
    QTest::newRow("whole") << QList<Step> {} << QList<QByteArray> { "" } << true << true;
    // Each resume asks from the bytes already held: 30000 after the first cut, then 30000 + 50000
    // = 80000.
    QTest::newRow("cut twice, resumed with 206")
        << QList<Step> { { Step::CutAfter, 30000 }, { Step::CutAfter, 50000 } }
        << QList<QByteArray> { "", "bytes=30000-", "bytes=80000-" } << true << true;
    // The server answers the resume with the whole body. Appending it would give 30000 + 204800 =
    // 234800 bytes, so the file has to start over.
    QTest::newRow("200 on resume restarts from 0")
        << QList<Step> { { Step::CutAfter, 30000 }, { Step::IgnoreRange, 0 } }
        << QList<QByteArray> { "", "bytes=30000-" } << true << true;
    QTest::newRow("404 leaves no package") << QList<Step> { { Step::NotFound, 0 } } << QList<QByteArray> { "" }
                                           << false << false;
    QTest::newRow("no length, no progress") << QList<Step> { { Step::NoLength, 0 } } << QList<QByteArray> { "" }
                                            << true << false;
}

void TstDownloader::transfers()
{
    QFETCH(QList<Step>, steps);
    QFETCH(QList<QByteArray>, ranges);
    QFETCH(bool, succeeds);
    QFETCH(bool, progress);

    FakeFileServer server(m_body);
    server.script(steps);
    QVERIFY(server.start());
    download(server.url());

    // One entry per request in order, so this checks the number of attempts as well as their
    // offsets.
    QCOMPARE(server.ranges(), ranges);
    QCOMPARE(m_finished->count(), 1);
    const qlonglong code = m_finished->at(0).at(0).toLongLong();
    if (succeeds) {
        QCOMPARE(code, 0);
        QVERIFY(readFile(m_package) == m_body);
    } else {
        QVERIFY(code != 0);
        QVERIFY(!QFile::exists(m_package));
    }
    QCOMPARE(!m_progress->isEmpty(), progress);
    if (progress) {
        // Always the whole package's figures, rising, also across resumes.
        const QList<QVariant> last = m_progress->last();
        QCOMPARE(last.at(0).toLongLong(), qlonglong(m_body.size()));
        QCOMPARE(last.at(1).toLongLong(), qlonglong(m_body.size()));
        // The total may be 0 while the length is unknown, but never just the rest: after a cut at
        // 30000 that would be 174800 instead of 204800.
        for (const QList<QVariant>& signal : *m_progress)
            QVERIFY(signal.at(1).toLongLong() == m_body.size() || signal.at(1).toLongLong() == 0);
    }
}

void TstDownloader::stalledResumesGiveUp()
{
    FakeFileServer server(m_body);
    QList<Step> steps { { Step::CutAfter, 1000 } };
    // The script has to outlast the downloader's limit. These 20 empty answers suffice while
    // kMaxStalledResumes is at most 19.
    for (int i = 0; i < 20; ++i)
        steps << Step { Step::CutAfter, 0 };
    server.script(steps);
    QVERIFY(server.start());
    download(server.url());

    // The first attempt, then resumes until more than the allowed number in
    // a row brought nothing.
    QCOMPARE(server.ranges().size(), 1 + Downloader::kMaxStalledResumes + 1);
    QCOMPARE(m_finished->count(), 1);
    // The code is that of the last broken attempt, and the 1000 bytes that did arrive must not
    // remain as a package.
    QCOMPARE(m_finished->at(0).at(0).toLongLong(), qlonglong(CURLE_PARTIAL_FILE));
    QVERIFY(!QFile::exists(m_package));
}

void TstDownloader::stopEndsTheRunOnce()
{
    FakeFileServer server(m_body);
    server.script({ { Step::Trickle, 0 } });
    QVERIFY(server.start());
    m_downloader->start(server.url(), m_package);
    // Bytes on disk prove that the transfer is under way, so the stop interrupts it rather than
    // preventing it.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(m_package).size() > 0, 30000);
    Downloader::stop();
    m_downloader->wait();
    QCOMPARE(m_finished->count(), 1);
    QVERIFY(m_finished->at(0).at(0).toLongLong() != 0);
    QVERIFY(!QFile::exists(m_package));
}

void TstDownloader::unopenablePackageEndsOnce()
{
    FakeFileServer server(m_body);
    QVERIFY(server.start());
    // Replaces the path from init. The parent folder does not exist, so the file cannot be
    // created, and this must be noticed before a request goes out.
    m_package = m_dir.filePath(QStringLiteral("no-such-folder/up.zip"));
    download(server.url());
    QCOMPARE(m_finished->count(), 1);
    QVERIFY(m_finished->at(0).at(0).toLongLong() != 0);
    QVERIFY(server.ranges().isEmpty()); // nothing was asked for
    QVERIFY(!QFile::exists(m_package));
}

void TstDownloader::trustAndProtocols_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("trustCa");
    QTest::addColumn<bool>("allowPlainHttp");
    QTest::addColumn<bool>("succeeds");

    QTest::newRow("https, CA unknown") << true << false << false << false;
    QTest::newRow("https, CA configured") << true << true << false << true;
    // The server is up and would answer; the policy alone must make this row fail.
    QTest::newRow("http refused for an https service") << false << false << false << false;
    QTest::newRow("http for a plain http service") << false << false << true << true;
}

void TstDownloader::trustAndProtocols()
{
    QFETCH(bool, tls);
    QFETCH(bool, trustCa);
    QFETCH(bool, allowPlainHttp);
    QFETCH(bool, succeeds);

    const QByteArray body("package bytes");
    TestCertificates certs;
    // The certificate is issued for localhost, the name the client has to find in it; in the https
    // rows only the trust in the CA then differs.
    QVERIFY2(TestCertificates::generate(m_dir.filePath(QStringLiteral("certs")), { QStringLiteral("localhost") }, &certs),
        qPrintable(certs.error));
    FakeTlsServer tlsServer(certs.certFile, certs.keyFile, body);
    FakeFileServer plainServer(body);
    QString url;
    if (tls) {
        QVERIFY(tlsServer.startServer());
        url = tlsServer.baseUrl() + QStringLiteral("/package.zip");
    } else {
        QVERIFY(plainServer.start());
        url = plainServer.url();
    }
    // Must come before the download. It replaces the policy from init, which would let plain http
    // through in the row that expects a refusal.
    Downloader::setPolicy({ trustCa ? certs.caFile : QString(), allowPlainHttp });
    download(url);

    QCOMPARE(m_finished->count(), 1);
    // Success and code 0 must agree in both directions, and the package may exist only in the rows
    // that succeed.
    QCOMPARE(m_finished->at(0).at(0).toLongLong() == 0, succeeds);
    QCOMPARE(QFile::exists(m_package), succeeds);
    if (succeeds)
        QCOMPARE(readFile(m_package), body);
}

// A QCoreApplication is enough, as no widgets are used here.
QTEST_GUILESS_MAIN(TstDownloader)
#include "tst_downloader.moc"
