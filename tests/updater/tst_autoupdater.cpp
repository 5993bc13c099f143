// The update window run end to end in the process against a loopback package
// server, its pauses scaled down: success, the close button during the
// download, a package that is no zip, a failed download; the progress display.
#include "Downloader.h"
#include "FakeFileServer.h"
#include "TestHome.h"
#include "UpdateZip.h"
#include "auto_updater.h"

#include <QDirIterator>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <curl/curl.h>

#include <functional>

namespace {

// Messages logged through Qt since init installed the handler. endings looks here for the final
// text because, by the time of the quit, the label already shows the exit message.
QStringList g_messages;
// Runs on each message as it is logged, so a test can act at one step.
std::function<void(const QString&)> g_onMessage;

// A plain function because qInstallMessageHandler takes a function pointer, hence the globals. It
// runs inside the logging call, so the hook acts before the code that logged the message goes on.
void collect(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_messages << message;
    if (g_onMessage)
        g_onMessage(message);
}

// Lists files and folders, hidden ones included, as paths relative to the folder. The sort is
// needed because QDirIterator promises no order; the expected lists are therefore written sorted
// too.
QStringList listing(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(folder).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

} // namespace

using Step = FakeFileServer::Step;

namespace {

// Replaces a file and adds some, but cannot put "quorvel.txt/inner.txt" in
// place while "quorvel.txt" is a file.
QByteArray incompleteUpdate()
{
    // The archive itself is well formed, so it unpacks and the failure comes while files are being
    // replaced. lib/a.txt is the entry whose old copy needs a backup.
    return makeZip({ { "lib/a.txt", "new a" }, { "lib/plugins/new.txt", "added" },
        { "quorvel.txt/inner.txt", "blocked" } });
}

} // namespace
using Reports = QList<QPair<qlonglong, qlonglong>>;

class TstAutoUpdater : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void endings_data();
    void endings();
    void closeDuringDownloadLeavesTheFolder();
    void failedRollbackKeepsTheBackups();
    void progressCatchesUpInSteps_data();
    void progressCatchesUpInSteps();

private:
    // The caller deletes the window. The tests do so before they look at what is left on disk,
    // since the work folder is still there until then.
    auto_updater* makeWindow(const QString& url, const QString& title = QString());

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_app;
    QString m_programLog;
    // Exit codes handed to the quit callback. Comparing with the list { 0 } also proves a single
    // quit: a second one would give { 0, 0 }.
    QList<int> m_quits;
    std::unique_ptr<TestHome> m_home;
};

void TstAutoUpdater::initTestCase()
{
    QCOMPARE(curl_global_init(CURL_GLOBAL_ALL), CURLE_OK);
    // No CA file, and plain http allowed, which the loopback file server speaks.
    Downloader::setPolicy({ QString(), true });
}

void TstAutoUpdater::cleanupTestCase()
{
    curl_global_cleanup();
}

void TstAutoUpdater::init()
{
    m_home = std::make_unique<TestHome>();
    // Each test and each data row gets a new folder; assigning here deletes the one before.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_app = m_dir->filePath(QStringLiteral("app"));
    QVERIFY(QDir().mkpath(m_app + QStringLiteral("/lib")));
    // Together with lib/a.txt this is the installed program that the "untouched" list in
    // endings_data describes.
    QVERIFY(writeFile(m_app + QStringLiteral("/quorvel.txt"), "old program"));
    QVERIFY(writeFile(m_app + QStringLiteral("/lib/a.txt"), "old a"));
    m_programLog = m_dir->filePath(QStringLiteral("program.log"));
    // The program the updater starts inherits this variable. The log lies beside the app folder,
    // not in it, so listing(m_app) does not see it.
    qputenv("FAKE_PROGRAM_LOG", QFile::encodeName(m_programLog));
    m_quits.clear();
    g_messages.clear();
    qInstallMessageHandler(&collect);
}

void TstAutoUpdater::cleanup()
{
    // The handler goes first, so that collect is no longer called when the hook is cleared. The
    // hook may hold the test object and must not outlast its test.
    qInstallMessageHandler(nullptr);
    g_onMessage = nullptr;
    qunsetenv("FAKE_PROGRAM_LOG");
}

auto_updater* TstAutoUpdater::makeWindow(const QString& url, const QString& title)
{
    auto* params = new UpdaterParams;
    params->appPath = QStringLiteral(QUORVEL_FAKE_PROGRAM);
    params->url = url;
    params->title = title;
    auto_updater::Options options;
    options.appDir = m_app;
    // At 0.02 a pause of one second lasts 20 ms.
    options.timeScale = 0.02;
    // Records the code instead of ending the process, so a test can still inspect the window after
    // it has quit.
    options.quit = [this](int code) { m_quits << code; };
    auto* window = new auto_updater(params, nullptr, options);
    window->show();
    return window;
}

void TstAutoUpdater::endings_data()
{
    QTest::addColumn<QByteArray>("package");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("final");
    QTest::addColumn<QStringList>("expectedFiles");

    const QByteArray zip = makeZip({ { "quorvel.txt", "new program" }, { "lib/a.txt", "new a" },
        { "lib/plugins/", {} }, { "lib/plugins/new.txt", "added" } });
    // In the order listing returns, with folders as entries of their own.
    const QStringList updated { "lib", "lib/a.txt", "lib/plugins", "lib/plugins/new.txt", "quorvel.txt" };
    const QStringList untouched { "lib", "lib/a.txt", "quorvel.txt" };
    QTest::newRow("updated") << zip << true << "更新成功!" << updated;
    // A folder where the program has a file: the update is rolled back, and
    // what it added goes too.
    QTest::newRow("rolled back") << incompleteUpdate() << true << "回退完成" << untouched;
    QTest::newRow("not a zip") << QByteArray("<html>proxy error</html>") << true << "解压升级包失败!" << untouched;
    // A valid archive without a single file must end like an unreadable one, not as a successful
    // update of nothing.
    QTest::newRow("only folders") << makeZip({ { "lib/", {} }, { "lib/x/", {} } }) << true << "解压升级包失败!"
                                  << untouched;
    // The package is good here, so the failure can come from the server's answer alone.
    QTest::newRow("404") << zip << false << "下载失败!" << untouched;
}

void TstAutoUpdater::endings()
{
    QFETCH(QByteArray, package);
    QFETCH(bool, found);
    QFETCH(QString, final);
    QFETCH(QStringList, expectedFiles);

    FakeFileServer server(package);
    if (!found)
        server.script({ { Step::NotFound, 0 } });
    QVERIFY(server.start());
    auto_updater* window = makeWindow(server.url(), QStringLiteral("任选购"));
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("labelTip"))->text(), QStringLiteral("任选购"));
    const QString work = window->workFolder();
    QVERIFY(work.startsWith(m_app + QStringLiteral("/up_temp_")));
    // Nothing has run the event loop yet, so the folder must exist as soon as makeWindow returns.
    QVERIFY(QFileInfo(work + QStringLiteral("/unzip")).isDir());

    // The waiting macro runs the event loop, which lets the window download, unpack and replace
    // while the test stands here.
    QTRY_COMPARE_WITH_TIMEOUT(m_quits, QList<int> { 0 }, 60000);
    QVERIFY2(g_messages.contains(final), qPrintable(g_messages.join(QLatin1Char('|'))));
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("label"))->text(), QStringLiteral("正在退出升级程序..."));
    // Every ending starts the program again, with exactly "skip_update".
    QTRY_COMPARE(readFile(m_programLog), QByteArray(QUORVEL_FAKE_PROGRAM) + "\tskip_update\n");

    delete window;
    QVERIFY(!QFileInfo::exists(work));
    // The work folder lies inside the app folder, so leftovers would show up in this list as well.
    QCOMPARE(listing(m_app), expectedFiles);
    // The list compares names only; the contents tell whether quorvel.txt was really replaced or
    // kept.
    if (final == QStringLiteral("更新成功!")) {
        QCOMPARE(readFile(m_app + "/quorvel.txt"), QByteArray("new program"));
        QCOMPARE(readFile(m_app + "/lib/plugins/new.txt"), QByteArray("added"));
    } else {
        QCOMPARE(readFile(m_app + "/quorvel.txt"), QByteArray("old program"));
    }
}

void TstAutoUpdater::closeDuringDownloadLeavesTheFolder()
{
    QByteArray big(400 * 1024, 'z');
    FakeFileServer server(makeZip({ { "quorvel.txt", big } }));
    server.script({ { Step::Trickle, 0 } });
    QVERIFY(server.start());
    // Taken before the window exists, because creating it adds the work folder.
    const QStringList before = listing(m_app);
    auto_updater* window = makeWindow(server.url());
    const QString work = window->workFolder();
    // Waits for the first bytes on disk, so that the click falls in the middle of the transfer.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(work + QStringLiteral("/up.zip")).size() > 0, 30000);

    // mouseClick delivers the click before it returns, so the quit is checked at once, without
    // waiting.
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("pushButtonClose")), Qt::LeftButton);
    QCOMPARE(m_quits, QList<int> { 0 });
    // The transfer has ended by now: nothing writes into the work folder any more.
    QVERIFY(!QFile::exists(work + QStringLiteral("/up.zip")));
    delete window;
    QVERIFY(!QFileInfo::exists(work));
    QCOMPARE(listing(m_app), before);
    QVERIFY(!QFile::exists(m_programLog)); // the program is not started
}

void TstAutoUpdater::failedRollbackKeepsTheBackups()
{
    FakeFileServer server(incompleteUpdate());
    QVERIFY(server.start());
    // As the rollback starts, a folder takes the replaced file's place: its
    // backup cannot be moved back.
    g_onMessage = [this](const QString& message) {
        // The hook sees each logged message, but must act just once the new lib/a.txt is in place
        // and before its backup is moved back.
        if (message != QStringLiteral("更新文件失败, 回退..."))
            return;
        QFile::remove(m_app + QStringLiteral("/lib/a.txt"));
        // The inner folder keeps lib/a.txt from being empty, so it cannot be cleared away by a
        // plain rmdir either.
        QDir().mkpath(m_app + QStringLiteral("/lib/a.txt/held"));
    };
    auto_updater* window = makeWindow(server.url());
    const QString work = window->workFolder();
    QTRY_COMPARE_WITH_TIMEOUT(m_quits, QList<int> { 0 }, 60000);

    // The message must name the real backup path, as that is where the user has to look for the
    // old files.
    const QString kept = QStringLiteral("回退失败! 备份文件保留在: ") + work + QStringLiteral("/bak");
    QVERIFY2(g_messages.contains(kept), qPrintable(g_messages.join(QLatin1Char('|'))));
    delete window;
    // The backup is the only copy left of the old file; the rest goes.
    QCOMPARE(readFile(work + QStringLiteral("/bak/lib/a.txt")), QByteArray("old a"));
    QVERIFY(!QFileInfo::exists(work + QStringLiteral("/unzip")));
    QVERIFY(!QFileInfo::exists(work + QStringLiteral("/up.zip")));
}

void TstAutoUpdater::progressCatchesUpInSteps_data()
{
    QTest::addColumn<Reports>("reports");
    QTest::addColumn<QList<int>>("shown");

    // 500 of 500 is 100 %, drawn as 30, 60 and then straight to 100.
    QTest::newRow("0 to 100 at once") << Reports { { 500, 500 } } << QList<int> { 30, 60, 100 };
    QTest::newRow("less than 30 points: at once") << Reports { { 25, 100 } } << QList<int> { 25 };
    // The jumps from 0 to 50 and from 50 to 90 are each drawn in one change; the 40 between them
    // is below the 50 already shown and draws nothing.
    QTest::newRow("never backwards") << Reports { { 50, 100 }, { 40, 100 }, { 90, 100 } }
                                     << QList<int> { 50, 90 };
    // With a total of 0 there is no percentage: the bar must not change and the label stays at 0.
    QTest::newRow("no total") << Reports { { 10, 0 } } << QList<int> {};
}

void TstAutoUpdater::progressCatchesUpInSteps()
{
    QFETCH(Reports, reports);
    QFETCH(QList<int>, shown);

    // A transfer that never reports: the window only draws what it is told.
    FakeFileServer server("unused");
    server.script({ { Step::Stall, 0 } });
    QVERIFY(server.start());
    auto_updater* window = makeWindow(server.url());
    auto* bar = window->findChild<QProgressBar*>(QStringLiteral("progressBar"));
    // valueChanged fires only when the value differs from the last one, so the spy records the
    // distinct steps in order.
    QSignalSpy values(bar, &QProgressBar::valueChanged);
    for (const auto& report : reports)
        window->on_download_process(report.first, report.second);
    QList<int> seen;
    for (const QList<QVariant>& value : values)
        seen << value.at(0).toInt();
    QCOMPARE(seen, shown);
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("labelProgressVal"))->text(),
        QString::number(shown.isEmpty() ? 0 : shown.last()));
    delete window;
}

// Creates a QApplication, which the widgets need.
QTEST_MAIN(TstAutoUpdater)
#include "tst_autoupdater.moc"
