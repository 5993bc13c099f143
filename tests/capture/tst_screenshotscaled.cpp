#include "ScreenshotFixture.h"

#include "ScreenshotContext.h"
#include "TopLevelWindows.h"

#include <QPainter>
#include <QtTest>

// The screenshot tool on a display scaled by 2, as the program turns
// high-DPI scaling on: selections are logical, pictures are device pixels.
class TestScreenshotScaled : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void selectionComesAtItsRealPixelSize();
};

void TestScreenshotScaled::init()
{
    setTopLevelWindowSource([] { return QVector<TopLevelWindowEntry>(); });
}

void TestScreenshotScaled::cleanup()
{
    setDesktopGrabber(nullptr);
    setTopLevelWindowSource(nullptr);
}

void TestScreenshotScaled::selectionComesAtItsRealPixelSize()
{
    // What the platform's grab gives: device pixels, ratio 2.
    QPixmap device = QPixmap::fromImage(patternDesktop(screenSize() * 2));
    device.setDevicePixelRatio(2);
    setDesktopGrabber([device] { return device; });

    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
    QtScreenshot window;
    drag(&window, QPoint(10, 20), QPoint(60, 50));
    const QImage picture = window.context()->compose().toImage();
    QCOMPARE(picture.size(), QSize(100, 60));
    QCOMPARE(picture.pixel(0, 0), desktopPixel(20, 40));
    QCOMPARE(picture.pixel(99, 59), desktopPixel(119, 99));
    QCOMPARE(picture.pixel(51, 31), desktopPixel(71, 71));

    // On screen the selection shows the same pixels, the rest darkened.
    const QImage shown = window.grab().toImage();
    QCOMPARE(shown.devicePixelRatio(), 2.0);
    QCOMPARE(shown.pixel(70, 70), desktopPixel(70, 70));
    QCOMPARE(shown.pixel(100, 90), desktopPixel(100, 90));
    QVERIFY(shown.pixel(10, 10) != desktopPixel(10, 10));
    QCOMPARE(qBlue(shown.pixel(10, 10)), qBlue(shown.pixel(200, 150)));
}

int main(int argc, char** argv)
{
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestScreenshotScaled test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screenshotscaled.moc"
