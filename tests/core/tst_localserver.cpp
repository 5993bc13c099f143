/*
 * Checks how the application starts its local service, using a fake program copied under the
 * service's name into a temporary folder. Before each test the service folder, the configuration
 * and the log variable are pointed at that folder; afterwards the service is stopped and the
 * folder dropped. A test starts the service, then reads back from the log which program ran and
 * with which arguments. The started flag and the tools host belong to the process, not to a test,
 * so the order of the slots matters.
 */
#include "LocalServer.h"

#include "HVConfiger.h"
#include "TestHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QtTest>

namespace {

// Transfers and child processes are slow while every test runs at once.
constexpr auto kWaitMs = 20000;

// The folder of the program has a blank in its name.
constexpr auto kProgramFolder = "program folder";

// Path that the handler below still has to make runnable. Empty means nothing is left to do.
QString g_makeRunnable;
QtMessageHandler g_previousHandler = nullptr;

// Makes the service program runnable once the first attempt reported failure.
void failFirstAttempt(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Clearing the path makes this a one-time step: the first failure line adds the owner's
    // execute bit, later lines only pass through.
    if (!g_makeRunnable.isEmpty() && message.startsWith(QStringLiteral("启动本地服务 false"))) {
        QFile::setPermissions(g_makeRunnable, QFile::permissions(g_makeRunnable) | QFile::ExeOwner);
        g_makeRunnable.clear();
    }
    // Passed on so that Qt Test still sees the messages logged while this handler is installed.
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

class TestLocalServer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Runs first: the started flag is never reset during a run.
    void absentProgramChangesNothing();
    void programIsLookedForBesideTheProgram();
    void failedAttemptIsRetried();
    void commandLine_data();
    void commandLine();
    void freePortIsOnLoopback();

private:
    QString folder() const { return m_home->filePath(QString::fromLatin1(kProgramFolder)); }
    QString logPath() const { return m_home->filePath(QStringLiteral("runs.log")); }
    bool installProgram() const;
    void configure(const QMap<QString, QString>& values) const;
    // One entry per logged run: the program path first, then its arguments in order.
    QList<QStringList> runs() const;

    std::unique_ptr<TestHome> m_home;
};

// Qt Test calls this before each test and each data row, so every row begins without an installed
// program and without proxies.
void TestLocalServer::init()
{
    m_home = std::make_unique<TestHome>();
    QVERIFY(QDir().mkpath(folder()));
    qputenv("QUORVEL_HOME", folder().toUtf8());
    qputenv("FAKE_PROGRAM_LOG", logPath().toUtf8());
    setLocalServerFolder(folder());
    configure({});
    HVConfiger::instance()->setToolsHost(QStringLiteral("http://tools.example.com"));
}

void TestLocalServer::cleanup()
{
    // The next start must not meet this one's process.
    stopLocalServer();
    setLocalServerFolder(QString());
    qunsetenv("FAKE_PROGRAM_LOG");
    m_home.reset();
}

// QFile::copy refuses to overwrite, so this works once per folder; a failed copy skips the
// permissions and returns false.
bool TestLocalServer::installProgram() const
{
    const QString program = folder() + QStringLiteral("/jzt-server");
    return QFile::copy(QStringLiteral(QUORVEL_FAKE_PROGRAM), program)
        && QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestLocalServer::configure(const QMap<QString, QString>& values) const
{
    QByteArray text = "[General]\n";
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        text += it.key().toUtf8() + '=' + it.value().toUtf8() + '\n';
    const QString path = folder() + QStringLiteral("/config/jztwfn.sys");
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    // Closing flushes the text to disk before init reads the same path.
    file.close();
    HVConfiger::instance()->init(path);
}

QList<QStringList> TestLocalServer::runs() const
{
    QList<QStringList> lines;
    QFile file(logPath());
    // A log that does not exist yet counts as no runs, which the tests for a missing program rely
    // on.
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    const QList<QByteArray> raw = file.readAll().split('\n');
    for (const QByteArray& line : raw) {
        if (!line.isEmpty())
            lines << QString::fromUtf8(line).split(QLatin1Char('\t'));
    }
    return lines;
}

void TestLocalServer::absentProgramChangesNothing()
{
    startLocalServer();
    QCOMPARE(HVConfiger::instance()->getToolsHost(), QStringLiteral("http://tools.example.com"));
    QVERIFY(!localServiceStarted());
    QVERIFY(runs().isEmpty());
}

void TestLocalServer::programIsLookedForBesideTheProgram()
{
    // The writable data folder (QUORVEL_HOME) holds a copy that must not be run.
    QVERIFY(installProgram());
    setLocalServerFolder(QString());
    QCOMPARE(localServerProgramPath(), QCoreApplication::applicationDirPath() + QStringLiteral("/jzt-server"));
    startLocalServer();
    QVERIFY(!localServiceStarted());
    QVERIFY(runs().isEmpty());
}

// The program cannot run at first. The message handler repairs it while startLocalServer is still
// busy, so one call succeeds only by trying again.
void TestLocalServer::failedAttemptIsRetried()
{
    QVERIFY(installProgram());
    const QString program = folder() + QStringLiteral("/jzt-server");
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner));
    g_makeRunnable = program;
    g_previousHandler = qInstallMessageHandler(failFirstAttempt);
    startLocalServer();
    qInstallMessageHandler(g_previousHandler);
    // An emptied path proves that the failure was reported, so the run found below came from a
    // later attempt.
    QVERIFY(g_makeRunnable.isEmpty());

    QTRY_COMPARE_WITH_TIMEOUT(runs().size(), 1, kWaitMs);
    // Entry 0 is the program path, entry 1 the port argument: -port=51000 leaves 51000.
    const QString port = runs().first().at(1).mid(int(qstrlen("-port=")));
    QCOMPARE(HVConfiger::instance()->getToolsHost(), QStringLiteral("http://localhost:") + port);
    QVERIFY(localServiceStarted());
}

void TestLocalServer::commandLine_data()
{
    QTest::addColumn<QStringList>("proxies"); // jzt, kmw, vrl, dft; empty ones are not configured

    QTest::newRow("no proxies") << QStringList { "", "", "", "" };
    QTest::newRow("all proxies") << QStringList { "http://127.0.0.1:8001", "http://127.0.0.1:8002",
        "http://127.0.0.1:8003", "http://127.0.0.1:8004" };
    QTest::newRow("some proxies") << QStringList { "", "http://127.0.0.1:8002", "", "" };
}

void TestLocalServer::commandLine()
{
    QFETCH(QStringList, proxies);
    const QStringList names { "jztproxy", "kmwproxy", "vrlproxy", "dftproxy" };
    QMap<QString, QString> values;
    for (int i = 0; i < names.size(); ++i) {
        if (!proxies.at(i).isEmpty())
            values.insert(names.at(i), proxies.at(i));
    }
    configure(values);
    QVERIFY(installProgram());

    startLocalServer();
    QTRY_COMPARE_WITH_TIMEOUT(runs().size(), 1, kWaitMs);
    const QStringList run = runs().first();
    // Program path, port, four proxies, process id and program file name make eight.
    QCOMPARE(run.size(), 8);
    QCOMPARE(run.at(0), folder() + QStringLiteral("/jzt-server"));
    QVERIFY(run.at(1).startsWith(QStringLiteral("-port=")));
    const int port = run.at(1).mid(6).toInt();
    QVERIFY(port > 0 && port < 65536);
    // Entries 2 to 5 follow the order of names. A proxy left out of the configuration is still
    // passed, as -jztproxy= with nothing behind it.
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(run.at(2 + i), QStringLiteral("-%1=%2").arg(names.at(i), proxies.at(i)));
    QCOMPARE(run.at(6), QStringLiteral("-pid=%1").arg(QCoreApplication::applicationPid()));
    QCOMPARE(run.at(7), QStringLiteral("-pfile=") + QFileInfo(QCoreApplication::applicationFilePath()).fileName());

    QCOMPARE(HVConfiger::instance()->getToolsHost(), QStringLiteral("http://localhost:%1").arg(port));
    QVERIFY(localServiceStarted());
}

void TestLocalServer::freePortIsOnLoopback()
{
    QString port = QStringLiteral("unchanged");
    QVERIFY(findFreePort(port));
    bool ok = false;
    const quint16 number = port.toUShort(&ok);
    // toUShort reports failure for text and for numbers above 65535, so the initial "unchanged"
    // would fail here.
    QVERIFY(ok && number > 0);
    QTcpServer server;
    // Listening succeeds only if nothing else holds the port on the loopback address.
    QVERIFY(server.listen(QHostAddress::LocalHost, number));
    QVERIFY(!getLocalIPv4Address().isEmpty());
}

QTEST_GUILESS_MAIN(TestLocalServer)
#include "tst_localserver.moc"
