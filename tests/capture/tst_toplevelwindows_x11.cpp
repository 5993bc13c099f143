/*
 * Exercises the top-level window lookup and the desktop grab on an X server started just for this
 * run. The tests place frameless widgets at known coordinates and ask which window rectangle
 * covers a point. The lookup's last argument picks the source: true asks for the current state,
 * false answers from the list taken by the last refreshTopLevelWindows(). Each test therefore
 * polls the current state until the server has caught up, then refreshes and checks the stored
 * list.
 */
#include "TopLevelWindows.h"

#include "DesktopGrabber.h"

#include "PrivateXServer.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <QX11Info>
#include <QtTest>

class TestTopLevelWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void topmostOfTwoOverlappingWindows();
    void hiddenWindowsAreNotListed();
    void desktopIsGrabbedInDevicePixels();
};

void TestTopLevelWindows::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, which would mean nothing on another
    // platform plugin.
    QVERIFY(QX11Info::isPlatformX11());
}

void TestTopLevelWindows::topmostOfTwoOverlappingWindows()
{
    QWidget below;
    below.setWindowFlags(Qt::FramelessWindowHint);
    below.setGeometry(100, 100, 400, 300);
    below.show();
    QVERIFY(QTest::qWaitForWindowExposed(&below));
    QWidget above;
    above.setWindowFlags(Qt::FramelessWindowHint);
    above.setGeometry(300, 200, 400, 300);
    above.show();
    QVERIFY(QTest::qWaitForWindowExposed(&above));
    above.raise();
    QTRY_COMPARE(findTopLevelWindowRect(350, 250, true), QRect(300, 200, 400, 300));

    refreshTopLevelWindows();
    QCOMPARE(findTopLevelWindowRect(350, 250, false), QRect(300, 200, 400, 300));
    QCOMPARE(findTopLevelWindowRect(150, 150, false), QRect(100, 100, 400, 300));
    QCOMPARE(windowAtPoint(350, 250), quintptr(above.winId()));
    // The right and bottom edges are outside a window.
    QCOMPARE(findTopLevelWindowRect(700, 250, false), QRect(0, 0, 0, 0));
    // The upper window spans x 300 to 699 and y 200 to 499, so this is its last pixel: 300 + 400 -
    // 1 and 200 + 300 - 1.
    QCOMPARE(findTopLevelWindowRect(699, 499, false), QRect(300, 200, 400, 300));
    QCOMPARE(findTopLevelWindowRect(350, 500, false), QRect(0, 0, 0, 0));
    QCOMPARE(findTopLevelWindowRect(499, 399, false), QRect(300, 200, 400, 300));
    // Column 299 is just left of the upper window, so the lower one answers down to its last row,
    // 100 + 300 - 1 = 399.
    QCOMPARE(findTopLevelWindowRect(299, 399, false), QRect(100, 100, 400, 300));
    QCOMPARE(findTopLevelWindowRect(299, 400, false), QRect(0, 0, 0, 0));

    // Raising the other one changes the answer only after a refresh.
    below.raise();
    QTRY_COMPARE(findTopLevelWindowRect(350, 250, true), QRect(100, 100, 400, 300));
    QCOMPARE(findTopLevelWindowRect(350, 250, false), QRect(300, 200, 400, 300));
    refreshTopLevelWindows();
    QCOMPARE(findTopLevelWindowRect(350, 250, false), QRect(100, 100, 400, 300));
}

void TestTopLevelWindows::hiddenWindowsAreNotListed()
{
    QWidget window;
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.setGeometry(50, 60, 200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(findTopLevelWindowRect(100, 100, true), QRect(50, 60, 200, 100));
    window.hide();
    QTRY_COMPARE(findTopLevelWindowRect(100, 100, true), QRect(0, 0, 0, 0));
    refreshTopLevelWindows();
    QVERIFY(!topLevelWindowRectAt(100, 100, nullptr));
}

void TestTopLevelWindows::desktopIsGrabbedInDevicePixels()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QPixmap desktop = grabDesktop();
    // virtualGeometry() is in device-independent pixels: 1280x1024 at a ratio of 2 must give a
    // 2560x2048 pixmap.
    QCOMPARE(desktop.size(), screen->virtualGeometry().size() * screen->devicePixelRatio());
    QCOMPARE(desktop.devicePixelRatio(), screen->devicePixelRatio());
}

int main(int argc, char** argv)
{
    // Started before QApplication, whose constructor connects to the display, and declared first
    // so that it is destroyed last.
    PrivateXServer server;
    if (!server.start()) {
        std::fprintf(stderr, "cannot start Xvfb\n");
        return 1;
    }
    QApplication app(argc, argv);
    TestTopLevelWindows test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_toplevelwindows_x11.moc"
