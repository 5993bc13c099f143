// The run command's path: the stand-in community and the quorvel program on
// a real X server; the program's first window is the login window.
#include "ApiResponse.h"
#include "ApiService.h"
#include "AppHelper.h"
#include "AppStartup.h"
#include "HVConfiger.h"
#include "LoginRespBody.h"
#include "ProgramStrings.h"
#include "TestHome.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Limit for each step of the program (start, window, login, exit): they take
// seconds, far longer on a loaded machine or a sanitizer build.
constexpr int kStepMs = 150000;

} // namespace

class TstQuorvelSmoke : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void loginWindowShowsAndCancelExitsZero();
    void restartTokenLogsInSilently();
    void rejectedTokenLeadsToLoginWindow();
    void missingScreensModuleIsReported();

private:
    static void stop(QProcess& process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(kStepMs)) {
            process.kill();
            process.waitForFinished();
        }
    }
    void startProgram(QProcess& program, const QStringList& args, const QString& libraryPath = QString());
    // The program's top window, 0 when it died or showed none in time.
    static quintptr waitForWindow(QProcess& program);
    static int bluePixels(quintptr window);
    // The login button's blue, once the window has painted.
    static bool waitForBlue(quintptr window);
    static QSize windowSize(quintptr window);

    QTemporaryDir m_state;
    QProcess m_standin;
    QString m_config;
    QMap<QString, QString> m_passwords; // by user name
    TestHome m_home;
};

void TstQuorvelSmoke::initTestCase()
{
    QVERIFY(m_state.isValid());
    m_standin.setProcessChannelMode(QProcess::MergedChannels);
    m_standin.start(QStringLiteral(STANDIN_PROGRAM), { QStringLiteral("--state"), m_state.path() });
    QVERIFY(m_standin.waitForStarted());
    QByteArray output;
    QTRY_VERIFY_WITH_TIMEOUT((output += m_standin.readAll()).contains("\nready\n")
            || m_standin.state() == QProcess::NotRunning,
        kStepMs);
    QVERIFY2(output.contains("\nready\n"), output.constData());
    const QRegularExpression line(
        QStringLiteral("^\\s+(\\S+)\\s+phone (\\d+)\\s+password (\\S+)"), QRegularExpression::MultilineOption);
    auto it = line.globalMatch(QString::fromUtf8(output));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        m_passwords.insert(m.captured(1), m.captured(3));
    }
    QVERIFY(m_passwords.contains(QStringLiteral("zhangwei")));

    QFile info(m_state.filePath(QStringLiteral("standin.json")));
    QVERIFY(info.open(QIODevice::ReadOnly));
    const QJsonObject object = QJsonDocument::fromJson(info.readAll()).object();
    const QString apiUrl = object.value(QStringLiteral("apiUrl")).toString();
    m_config = QStringLiteral("[General]\nApiUrl=%1\nImCaFile=%2\n")
                   .arg(apiUrl, object.value(QStringLiteral("imCaFile")).toString());
    QVERIFY(m_home.writeFile(QStringLiteral("config/jztwfn.sys"), m_config.toUtf8()));
    HVConfiger::instance()->init(m_home.filePath(QStringLiteral("config/jztwfn.sys")));
}

void TstQuorvelSmoke::cleanupTestCase()
{
    stop(m_standin);
}

void TstQuorvelSmoke::startProgram(QProcess& program, const QStringList& args, const QString& libraryPath)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORVEL_HOME"), m_home.path());
    if (!libraryPath.isEmpty())
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), libraryPath);
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(QUORVEL_PROGRAM), args);
    QVERIFY(program.waitForStarted());
}

quintptr TstQuorvelSmoke::waitForWindow(QProcess& program)
{
    quintptr window = 0;
    const auto found = [&] {
        window = AppHelper::getHwndByProcessId(program.processId());
        return window != 0 || program.state() == QProcess::NotRunning;
    };
    QDeadlineTimer deadline(kStepMs);
    while (!found() && !deadline.hasExpired())
        QTest::qWait(50);
    if (!window)
        qWarning("no window: %s", program.readAll().constData());
    return window;
}

int TstQuorvelSmoke::bluePixels(quintptr window)
{
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(WId(window)).toImage();
    int count = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            count += (shot.pixel(x, y) & 0xFFFFFF) == 0x20A0FF;
    return count;
}

bool TstQuorvelSmoke::waitForBlue(quintptr window)
{
    // A grab taken while the window repaints can miss the button, so one good
    // grab is enough: asking again after it could turn the answer back.
    bool painted = false;
    QDeadlineTimer deadline(kStepMs);
    while (!(painted = bluePixels(window) > 300 * 30) && !deadline.hasExpired())
        QTest::qWait(50);
    return painted;
}

QSize TstQuorvelSmoke::windowSize(quintptr window)
{
    return QGuiApplication::primaryScreen()->grabWindow(WId(window)).size();
}

void TstQuorvelSmoke::loginWindowShowsAndCancelExitsZero()
{
    QProcess program;
    startProgram(program, {});
    const quintptr window = waitForWindow(program);
    QVERIFY(window != 0);
    QVERIFY(waitForBlue(window));
    QCOMPARE(windowSize(window), QSize(382, 450));

    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty()) {
        stop(program);
        QSKIP("xdotool is not installed: the cancel step needs it");
    }
    QProcess::execute(xdotool, { QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window) });
    QProcess::execute(xdotool, { QStringLiteral("key"), QStringLiteral("Escape") });
    QVERIFY(program.waitForFinished(kStepMs));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

void TstQuorvelSmoke::restartTokenLogsInSilently()
{
    ApiResponse<LoginRespBody> reply;
    ApiService::instance()->login(QStringLiteral("zhangwei"), m_passwords.value(QStringLiteral("zhangwei")), &reply);
    QVERIFY(reply.isSuccess());
    RestartTicket secret;
    secret.token = reply.body.accessToken;
    secret.account = QStringLiteral("zhangwei");
    const QStringList args = makeRestartArgs({ QStringLiteral("/old/quorvel") }, RestartMode::Token, secret);

    const QString key = parseIdentityRecord(programString(10000)).value(QStringLiteral("AppKey")).toString()
        + QStringLiteral("zhangwei");
    QVERIFY(AppHelper::getRegisterData(key).isNull());
    QProcess program;
    startProgram(program, args);
    // Logged in without the login window: the account's key is taken and the
    // program's window is not the login window.
    QTRY_VERIFY_WITH_TIMEOUT(
        !AppHelper::getRegisterData(key).isNull() || program.state() == QProcess::NotRunning, kStepMs);
    QVERIFY2(!AppHelper::getRegisterData(key).isNull(), program.readAll().constData());
    const quintptr window = waitForWindow(program);
    QVERIFY(window != 0);
    // The main window after login.
    QTRY_COMPARE_WITH_TIMEOUT(windowSize(window), QSize(850, 720), kStepMs);
    stop(program);
    QTRY_VERIFY_WITH_TIMEOUT(AppHelper::getRegisterData(key).isNull(), kStepMs);
}

void TstQuorvelSmoke::rejectedTokenLeadsToLoginWindow()
{
    RestartTicket secret;
    secret.token = QStringLiteral("not-a-token");
    secret.account = QStringLiteral("zhangwei");
    const QStringList args = makeRestartArgs({ QStringLiteral("/old/quorvel") }, RestartMode::Token, secret);
    QProcess program;
    startProgram(program, args);
    const quintptr window = waitForWindow(program);
    QVERIFY(window != 0);
    QVERIFY(waitForBlue(window));
    QCOMPARE(windowSize(window), QSize(382, 450));
    stop(program);
}

// The start-up module alone, without the screens' module beside it: the login
// window still shows (it needs nothing of the screens), then the program says
// what is missing and ends with a failure.
void TstQuorvelSmoke::missingScreensModuleIsReported()
{
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty())
        QSKIP("xdotool is not installed: answering the box needs it");
    QTemporaryDir folder;
    QVERIFY(QFile::copy(QStringLiteral(QUORVEL_MODULE), folder.filePath(QStringLiteral("libquorvel.so"))));
    QProcess program;
    program.setProcessChannelMode(QProcess::MergedChannels);
    // The copy first; what it links comes from where the build put it.
    startProgram(program, {}, folder.path() + QLatin1Char(':') + QFileInfo(QStringLiteral(QUORVEL_MODULE)).absolutePath());
    QVERIFY(waitForWindow(program) != 0);
    // The module is looked for only once the login window has painted; the
    // log names the module it looked for. (The box that follows covers the
    // window's button, so its colour is not waited for here.)
    const QString missing = folder.filePath(QStringLiteral("libquorvel_screens.so"));
    const auto logged = [this, &missing] {
        QFile log(m_home.path() + QStringLiteral("/logs/quorvel.log"));
        return log.open(QIODevice::ReadOnly) && log.readAll().contains(("screens module: " + missing).toUtf8());
    };
    QTRY_VERIFY_WITH_TIMEOUT(logged(), kStepMs);
    // The box is modal over the login window; its one button takes Return.
    QDeadlineTimer deadline(kStepMs);
    while (program.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QProcess::execute(xdotool, { QStringLiteral("key"), QStringLiteral("Return") });
        program.waitForFinished(500);
    }
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
}

QTEST_MAIN(TstQuorvelSmoke)
#include "tst_quorvelsmoke_x11.moc"
