// The update loop against the stand-in, which offers a newer version with a
// package it serves: the client started through the launcher gets to its login
// window, starts the updater and ends; the updater installs the package into
// the program's folder and starts the launcher again, whose client skips the
// update check.
#include "AppHelper.h"
#include "TestHome.h"
#include "UpdateZip.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// Processes whose program is `program`, by id.
QList<qint64> processesOf(const QString& program)
{
    QList<qint64> ids;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const qint64 id = entry.toLongLong(&ok);
        if (ok && QFileInfo(proc.filePath(entry + QStringLiteral("/exe"))).symLinkTarget() == program)
            ids << id;
    }
    return ids;
}

// Ends what the test started indirectly (the updater, the restarted client),
// also when a step fails.
struct DetachedGuard
{
    QStringList programs;
    ~DetachedGuard()
    {
        for (const QString& program : programs) {
            for (qint64 id : processesOf(program))
                ::kill(static_cast<pid_t>(id), SIGKILL);
        }
    }
};

QByteArray commandLine(qint64 id)
{
    return readFile(QStringLiteral("/proc/%1/cmdline").arg(id));
}

} // namespace

class TstUpdateLoopX11 : public QObject
{
    Q_OBJECT

private slots:
    void loginWindowUpdaterAndRestart();

private:
    static void stop(QProcess& process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished();
        }
    }
};

void TstUpdateLoopX11::loginWindowUpdaterAndRestart()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The program's folder: launcher and updater of their own, the libraries
    // in bin/ (the build's own folder).
    const QString app = dir.filePath(QStringLiteral("app"));
    QVERIFY(QDir().mkpath(app));
    QVERIFY(QFile::copy(QStringLiteral(STARTER_PROGRAM), app + QStringLiteral("/starter")));
    QVERIFY(QFile::copy(QStringLiteral(UPDATER_PROGRAM), app + QStringLiteral("/updater")));
    QVERIFY(QFile::link(QFileInfo(QStringLiteral(STARTER_PROGRAM)).absolutePath(), app + QStringLiteral("/bin")));
    const QString starter = app + QStringLiteral("/starter");
    const DetachedGuard guard { { starter, app + QStringLiteral("/updater") } };

    const QString package = dir.filePath(QStringLiteral("package.zip"));
    QVERIFY(writeFile(package,
        makeZip({ { "docs/", {} }, { "docs/release.txt", "版本说明" }, { "update-marker.txt", "updated" } })));

    QProcess standin;
    standin.setProcessChannelMode(QProcess::MergedChannels);
    standin.start(QStringLiteral(STANDIN_PROGRAM),
        { QStringLiteral("--state"), dir.filePath(QStringLiteral("standin")), QStringLiteral("--offer-update"),
            package });
    QVERIFY(standin.waitForStarted());
    QByteArray output;
    QTRY_VERIFY_WITH_TIMEOUT((output += standin.readAll()).contains("\nready\n"), 60000);
    QFile info(dir.filePath(QStringLiteral("standin/standin.json")));
    QVERIFY(info.open(QIODevice::ReadOnly));
    const QJsonObject peers = QJsonDocument::fromJson(info.readAll()).object();

    TestHome home;
    QVERIFY(home.writeFile(QStringLiteral("config/jztwfn.sys"),
        QStringLiteral("[General]\nApiUrl=%1\nImCaFile=%2\n")
            .arg(peers.value(QStringLiteral("apiUrl")).toString(), peers.value(QStringLiteral("imCaFile")).toString())
            .toUtf8()));

    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORVEL_HOME"), home.path());
    client.setProcessEnvironment(env);
    client.setWorkingDirectory(app);
    client.start(starter, QStringList());
    QVERIFY(client.waitForStarted());

    // The login window asks for the version, starts the updater and closes.
    QVERIFY(client.waitForFinished(120000));
    QCOMPARE(client.exitStatus(), QProcess::NormalExit);
    QCOMPARE(client.exitCode(), 0);

    // The package lands in the program's folder; the work folder goes.
    QTRY_COMPARE_WITH_TIMEOUT(readFile(app + QStringLiteral("/update-marker.txt")), QByteArray("updated"), 120000);
    QCOMPARE(readFile(app + QStringLiteral("/docs/release.txt")), QByteArray("版本说明"));
    QTRY_VERIFY_WITH_TIMEOUT(
        QDir(app).entryList({ QStringLiteral("up_temp_*") }, QDir::AllEntries).isEmpty(), 60000);
    const QString log = QString::fromUtf8(readFile(home.filePath(QStringLiteral("config/update.log"))));
    QVERIFY2(log.contains(QStringLiteral("更新成功!")), qPrintable(log));

    // The launcher again, with exactly "skip_update", showing its login window.
    qint64 restarted = 0;
    QTRY_VERIFY_WITH_TIMEOUT(!processesOf(starter).isEmpty() && (restarted = processesOf(starter).first()) != 0, 60000);
    QByteArray expected = QFile::encodeName(starter) + '\0' + "skip_update" + '\0';
    QCOMPARE(commandLine(restarted), expected);
    QTRY_VERIFY_WITH_TIMEOUT(AppHelper::getHwndByProcessId(static_cast<unsigned long>(restarted)) != 0, 60000);

    ::kill(static_cast<pid_t>(restarted), SIGTERM);
    QTRY_VERIFY_WITH_TIMEOUT(processesOf(starter).isEmpty(), 30000);
    stop(standin);
}

QTEST_MAIN(TstUpdateLoopX11)
#include "tst_updateloop_x11.moc"
