#include "DesktopTools.h"

#include "GlobalShortcut.h"
#include "PrivateXServer.h"
#include "QtScreenshot.h"
#include "QtScreeshotMenus.h"

#include <QApplication>
#include <QClipboard>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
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

    // The tool runs its own event loop: drive it from a timer of that loop.
    bool secondWasEmpty = false;
    QTimer driver;
    driver.setInterval(20);
    connect(&driver, &QTimer::timeout, this, [&] {
        QtScreenshot* w = QtScreenshot::current();
        if (!w || !w->isVisible())
            return;
        driver.stop();
        secondWasEmpty = !captureScreen();
        const auto send = [w](QEvent::Type type, const QPoint& p, Qt::MouseButtons buttons) {
            QMouseEvent event(type, p, w->mapToGlobal(p), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(w, &event);
        };
        send(QEvent::MouseButtonPress, QPoint(40, 30), Qt::LeftButton);
        send(QEvent::MouseMove, QPoint(240, 130), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, QPoint(240, 130), Qt::NoButton);
        w->menus()->findChild<QToolButton*>(QStringLiteral("toolButtonFinish"))->click();
    });
    driver.start();
    QVERIFY(pressKeys(QStringLiteral("alt+a")));
    QTRY_VERIFY_WITH_TIMEOUT(!clipboard->pixmap().isNull(), 20000);
    QCOMPARE(clipboard->pixmap().size(), QSize(200, 100));
    QVERIFY(secondWasEmpty);
    QTRY_VERIFY(!QtScreenshot::current());
}

void TestScreenshotHotKey::cancelledCaptureKeepsTheClipboard()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    QImage marker(5, 5, QImage::Format_RGB32);
    marker.fill(Qt::green);
    clipboard->setImage(marker);
    int calls = 0;
    setScreenCapturer([&calls] {
        ++calls;
        return std::shared_ptr<QPixmap>();
    });
    QSignalSpy pressed(GlobalShortcut::instance(), &GlobalShortcut::keyPress);
    QVERIFY(pressKeys(QStringLiteral("alt+a")));
    QVERIFY(pressed.wait(10000));
    // The capture starts once the key's event handling has returned.
    QTRY_COMPARE(calls, 1);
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
