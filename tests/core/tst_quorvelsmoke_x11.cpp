// The run command's path: the stand-in community and the quorvel program on
// a real X server; the program's first window is the login window.
#include "AppHelper.h"
#include "TestHome.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

class TstQuorvelSmoke : public QObject
{
    Q_OBJECT

private slots:
    void loginWindowShows();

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

void TstQuorvelSmoke::loginWindowShows()
{
    QTemporaryDir state;
    QVERIFY(state.isValid());
    QProcess standin;
    standin.setProcessChannelMode(QProcess::MergedChannels);
    standin.start(QStringLiteral(STANDIN_PROGRAM), { QStringLiteral("--state"), state.path() });
    QVERIFY(standin.waitForStarted());
    QByteArray output;
    QTRY_VERIFY_WITH_TIMEOUT((output += standin.readAll()).contains("\nready\n"), 60000);

    QFile info(state.filePath(QStringLiteral("standin.json")));
    QVERIFY(info.open(QIODevice::ReadOnly));
    const QJsonObject object = QJsonDocument::fromJson(info.readAll()).object();
    TestHome home;
    QVERIFY(home.writeFile(QStringLiteral("config/jztwfn.sys"),
        QStringLiteral("[General]\nApiUrl=%1\nImCaFile=%2\n")
            .arg(object.value(QStringLiteral("apiUrl")).toString(), object.value(QStringLiteral("imCaFile")).toString())
            .toUtf8()));

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORVEL_HOME"), home.path());
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(QUORVEL_PROGRAM), QStringList());
    QVERIFY(program.waitForStarted());

    quintptr window = 0;
    QTRY_VERIFY_WITH_TIMEOUT((window = AppHelper::getHwndByProcessId(program.processId())) != 0, 30000);
    // The login button's blue, once the window has painted.
    auto blue = [window] {
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(WId(window)).toImage();
        int count = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                count += (shot.pixel(x, y) & 0xFFFFFF) == 0x20A0FF;
        return count;
    };
    QTRY_VERIFY_WITH_TIMEOUT(blue() > 300 * 30, 20000);
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(WId(window)).toImage();
    QCOMPARE(shot.size(), QSize(382, 450));

    stop(program);
    stop(standin);
}

QTEST_MAIN(TstQuorvelSmoke)
#include "tst_quorvelsmoke_x11.moc"
