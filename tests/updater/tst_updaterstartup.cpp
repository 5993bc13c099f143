// The updater's start-up: the argument and its faults with their log lines,
// the log's line form, the download's trust from the configuration, and the
// program itself refusing a faulty argument.
#include "TestHome.h"
#include "UpdaterStartup.h"

#include <QProcess>
#include <QtTest>

namespace {

// Checks the updater's start-up both by calling its functions and by running the program. Each
// test gets a fresh home and has updaterMessageHandler installed, so what the code logs through Qt
// lands in config/update.log there and is read back as lines. Faults meant for the user arrive
// through a callback instead of a window. The last test starts the updater as a separate process
// with a home of its own and reads that home's log.
QStringList logLines(const TestHome& home)
{
    QFile file(home.filePath(QStringLiteral("config/update.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Splitting at CR LF makes the line counts below depend on the log's line ending: lines ended
    // by a bare LF would stay joined and be counted as one. A log that cannot be opened gives an
    // empty list.
    return QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

} // namespace

class TstUpdaterStartup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void arguments_data();
    void arguments();
    void signedAddressNeverReachesTheLog();
    void logLineForm();
    void trustComesFromTheConfiguration_data();
    void trustComesFromTheConfiguration();
    void programRefusesAFaultyArgument();

private:
    std::unique_ptr<TestHome> m_home;
};

void TstUpdaterStartup::init()
{
    m_home = std::make_unique<TestHome>();
    // The log is written into config, so the folder must be there before the first message.
    QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral("config"))));
    qInstallMessageHandler(&updaterMessageHandler);
}

void TstUpdaterStartup::cleanup()
{
    // The handler goes before the home, so no message is written into a folder that is being
    // removed.
    qInstallMessageHandler(nullptr);
    m_home.reset();
}

void TstUpdaterStartup::arguments_data()
{
    // logLine is text that the second log line must contain, and box the text of the message box;
    // empty means none. Each refused row has exactly one of the two.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<QString>("box");

    // This path must exist on disk, because a missing program is itself a fault, as a row below
    // shows.
    const QString app = QStringLiteral(QUORVEL_FAKE_PROGRAM);
    const QString good = QStringLiteral("{\"appName\":\"n\",\"appPath\":\"%1\",\"desc\":\"d\",\"title\":\"任选购\",\"url\":\"http://x/u.zip\"}")
                             .arg(app);
    QTest::newRow("valid") << QStringList { "updater", good } << true << QString() << QString();
    QTest::newRow("no argument: the own path is no JSON")
        << QStringList { "/opt/app/updater" } << false << "升级参数格式不合理！" << QString();
    QTest::newRow("empty") << QStringList { "updater", "" } << false << "未接收到升级参数！" << QString();
    QTest::newRow("not JSON") << QStringList { "updater", "url=x" } << false << "升级参数格式不合理！" << QString();
    // An array is valid JSON but has no appPath, so it passes the format check and fails at the
    // next one.
    QTest::newRow("array") << QStringList { "updater", "[1,2]" } << false << "缺少启动程序路径参数: appPath！"
                           << QString();
    QTest::newRow("appPath empty") << QStringList { "updater", "{\"appPath\":\"\",\"url\":\"http://x\"}" } << false
                                   << "缺少启动程序路径参数: appPath！" << QString();
    QTest::newRow("appPath missing on disk")
        << QStringList { "updater", "{\"appPath\":\"/no/such/quorvel\",\"url\":\"http://x\"}" } << false << QString()
        << "未找到启动程序: /no/such/quorvel";
    QTest::newRow("url missing") << QStringList { "updater", QStringLiteral("{\"appPath\":\"%1\"}").arg(app) }
                                 << false << QString() << "缺少下载地址参数: url！";
    // The last item of the list is taken as the argument, so good JSON in front of skip does not
    // help.
    QTest::newRow("JSON not last") << QStringList { "updater", good, "skip" } << false << "升级参数格式不合理！"
                                   << QString();
}

void TstUpdaterStartup::arguments()
{
    QFETCH(QStringList, args);
    QFETCH(bool, accepted);
    QFETCH(QString, logLine);
    QFETCH(QString, box);

    QStringList shown;
    UpdaterParams params;
    // The callback takes the place of the message box: it checks the title and collects the text,
    // so no window waits for a click.
    QCOMPARE(parseUpdaterArgs(params, args,
                 [&shown](const QString& title, const QString& text) {
                     QCOMPARE(title, QStringLiteral("错误提示"));
                     shown << text;
                 }),
        accepted);
    QCOMPARE(shown, box.isEmpty() ? QStringList() : QStringList { box });

    const QStringList lines = logLines(*m_home);
    QVERIFY(!lines.isEmpty());
    QVERIFY(lines.first().startsWith(QStringLiteral("Debug: File:(")));
    QVERIFY(lines.first().contains(QStringLiteral("updater启动参数: ")));
    // The first line logs the start parameters. A fault that goes to the log adds a second line;
    // one shown in a box adds none.
    if (!logLine.isEmpty()) {
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.last().contains(logLine), qPrintable(lines.last()));
    } else {
        QCOMPARE(lines.size(), 1);
    }
    if (accepted) {
        QCOMPARE(params.appPath, QStringLiteral(QUORVEL_FAKE_PROGRAM));
        QCOMPARE(params.appName, QStringLiteral("n"));
        QCOMPARE(params.title, QStringLiteral("任选购"));
        QCOMPARE(params.url, QStringLiteral("http://x/u.zip"));
    }
}

void TstUpdaterStartup::signedAddressNeverReachesTheLog()
{
    const QString url = QStringLiteral("https://bucket.example/pkg/up.zip?OSSAccessKeyId=AK&Expires=1&Signature=c2ln");
    const QString argument
        = QStringLiteral("{\"appPath\":\"%1\",\"url\":\"%2\"}").arg(QStringLiteral(QUORVEL_FAKE_PROGRAM), url);
    UpdaterParams params;
    QVERIFY(parseUpdaterArgs(params, { QStringLiteral("updater"), argument }, [](const QString&, const QString&) {}));
    // The download needs the query, so params keeps the whole address, while the log shows three
    // asterisks for everything after the question mark.
    QCOMPARE(params.url, url);
    const QString log = logLines(*m_home).join(QLatin1Char('\n'));
    QVERIFY(log.contains(QStringLiteral("https://bucket.example/pkg/up.zip?***")));
    QVERIFY(!log.contains(QStringLiteral("Signature")));
    QVERIFY(!log.contains(QStringLiteral("c2ln")));
}

void TstUpdaterStartup::logLineForm()
{
    const QDateTime time(QDate(2026, 3, 4), QTime(5, 6, 7));
    // The weekday's text depends on the system's locale, so the expected one is made the same way
    // and not written out.
    const QString day = QLocale::system().toString(time, QStringLiteral("ddd"));
    QMessageLogContext none;
    QCOMPARE(updaterLogLine(QtInfoMsg, none, QStringLiteral("\"hello\""), time),
        QStringLiteral(" File:() Line:(0) \"hello\" (2026-03-04 05:06:07 %1)").arg(day));
    QMessageLogContext located("Downloader.cpp", 12, "run", "default");
    QCOMPARE(updaterLogLine(QtCriticalMsg, located, QStringLiteral("x"), time),
        QStringLiteral("Critical: File:(Downloader.cpp) Line:(12) x (2026-03-04 05:06:07 %1)").arg(day));

    // Lines from several threads never mix, and every one ends in CR LF.
    QList<QThread*> threads;
    for (int t = 0; t < 4; ++t) {
        threads << QThread::create([t] {
            for (int i = 0; i < 50; ++i)
                qWarning().noquote() << QStringLiteral("thread %1 line %2").arg(t).arg(i);
        });
        threads.last()->start();
    }
    for (QThread* thread : threads) {
        // A QThread must have finished before it is deleted. The limit of 60 seconds turns a
        // deadlock in the handler into a failed test.
        QVERIFY(thread->wait(60000));
        delete thread;
    }
    const QStringList lines = logLines(*m_home);
    // 4 threads with 50 messages each make 200 lines. A lost message or a missing line end changes
    // the count, and two messages run together show up below as a second "thread " in one line.
    QCOMPARE(lines.size(), 200);
    for (const QString& line : lines)
        QVERIFY2(line.startsWith(QLatin1String("Warning: ")) && line.count(QStringLiteral("thread ")) == 1,
            qPrintable(line));
}

void TstUpdaterStartup::trustComesFromTheConfiguration_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("caFile");
    QTest::addColumn<bool>("allowPlainHttp");

    QTest::newRow("none") << QByteArray() << QString() << false;
    QTest::newRow("https service") << QByteArray("[General]\nApiUrl=https://api.example/tks2\n") << QString() << false;
    // Plain http is allowed for the download where the service's own address is plain http; with
    // https or no configuration it stays off.
    QTest::newRow("plain http service") << QByteArray("[General]\nApiUrl=http://127.0.0.1:8080/tks2\n") << QString()
                                        << true;
    QTest::newRow("own CA") << QByteArray("[General]\nApiUrl=https://api.example\nUpdateCaFile=/etc/ca.pem\n")
                            << "/etc/ca.pem" << false;
}

void TstUpdaterStartup::trustComesFromTheConfiguration()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, caFile);
    QFETCH(bool, allowPlainHttp);

    const QString file = m_home->filePath(QStringLiteral("config/jztwfn.sys"));
    // The row without a configuration writes no file, so updaterPolicy meets a missing file and
    // not an empty one.
    if (!config.isEmpty())
        QVERIFY(m_home->writeFile(QStringLiteral("config/jztwfn.sys"), config));
    const Downloader::Policy policy = updaterPolicy(file);
    QCOMPARE(policy.caFile, caFile);
    QCOMPARE(policy.allowPlainHttp, allowPlainHttp);
    QCOMPARE(QFile::exists(file), !config.isEmpty()); // never made by the updater
}

void TstUpdaterStartup::programRefusesAFaultyArgument()
{
    // A fresh home without config/: the updater makes it, so the lines are kept.
    TestHome home;
    QProcess updater;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child process finds its home through this variable, and the offscreen platform lets it
    // run without a display.
    env.insert(QStringLiteral("QUORVEL_HOME"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    updater.setProcessEnvironment(env);
    // An array is chosen because its fault goes to the log; a fault shown in a box would keep the
    // program waiting for a click.
    updater.start(QStringLiteral(UPDATER_PROGRAM), { QStringLiteral("[\"not an object\"]") });
    QVERIFY(updater.waitForFinished(60000));
    QCOMPARE(updater.exitStatus(), QProcess::NormalExit);
    // A refused argument is an orderly end, so the exit code is 0 and the log is the place to
    // learn of the fault.
    QCOMPARE(updater.exitCode(), 0);
    const QStringList lines = logLines(home);
    QVERIFY(lines.join(QLatin1Char('\n')).contains(QStringLiteral("缺少启动程序路径参数: appPath！")));
    // The closing message has to be the last line, so the log must still be written while the
    // program shuts down.
    QVERIFY(lines.last().contains(QStringLiteral("updater exit")));
    // The log folder and the log file are open to their owner alone.
    QCOMPARE(TestHome::unixMode(home.filePath(QStringLiteral("log"))), 0700);
    QCOMPARE(TestHome::unixMode(home.filePath(QStringLiteral("config/update.log"))), 0600);
}

QTEST_MAIN(TstUpdaterStartup)
#include "tst_updaterstartup.moc"
