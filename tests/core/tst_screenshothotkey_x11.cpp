#include "DesktopTools.h"

#include "GlobalShortcut.h"
#include "PrivateXServer.h"

#include <QApplication>
#include <QClipboard>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QX11Info>
#include <QtTest>

namespace {

bool pressKeys(const QString& keys)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), { QStringLiteral("key"), keys });
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

class TestScreenshotHotKey : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void altAPutsTheScreenOnTheClipboard();
    void cancelledCaptureKeepsTheClipboard();
};

void TestScreenshotHotKey::initTestCase()
{
    QVERIFY(QX11Info::isPlatformX11());
    QVERIFY(registerScreenshotHotKey());
}

void TestScreenshotHotKey::altAPutsTheScreenOnTheClipboard()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    QVERIFY(clipboard->pixmap().isNull());
    QVERIFY(pressKeys(QStringLiteral("alt+a")));
    QTRY_VERIFY(!clipboard->pixmap().isNull());
    QCOMPARE(clipboard->pixmap().size(), QGuiApplication::primaryScreen()->size());
}

void TestScreenshotHotKey::cancelledCaptureKeepsTheClipboard()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    QImage marker(5, 5, QImage::Format_RGB32);
    marker.fill(Qt::green);
    clipboard->setImage(marker);
    setScreenCapturer([] { return std::shared_ptr<QPixmap>(); });
    QSignalSpy pressed(GlobalShortcut::instance(), &GlobalShortcut::keyPress);
    QVERIFY(pressKeys(QStringLiteral("alt+a")));
    QVERIFY(pressed.wait(10000));
    QCOMPARE(clipboard->image().size(), QSize(5, 5));
    setScreenCapturer(nullptr);
}

int main(int argc, char** argv)
{
    PrivateXServer server;
    if (!server.start()) {
        std::fprintf(stderr, "cannot start Xvfb\n");
        return 1;
    }
    QApplication app(argc, argv);
    TestScreenshotHotKey test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screenshothotkey_x11.moc"
