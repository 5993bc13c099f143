/*
 * Checks the picture canvas by itself first, for fitting, zoom, rotation, dragging and memory, and
 * then the viewer window around it. Pictures are written to a shared temporary folder and loaded
 * by the viewer in the background, so tests wait for the path or picture to change rather than
 * expecting it at once. Controls are looked up by object name and mouse events are sent straight
 * to the widgets. The file chooser and the desktop opener are replaced by lambdas, and cleanup
 * removes these again and waits for running loads.
 */
#include "EncodedImage.h"
#include "PeerImageReader.h"
#include "PeakResident.h"
#include "QtImageCanvas.h"
#include "QtImageViewer.h"
#include "SaveFileChooser.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QWheelEvent>
#include <QtTest>

namespace {

// An upper limit in milliseconds: the waiting macros go on as soon as their condition holds, so a
// large value slows down failing runs only.
constexpr auto kWaitMs = 20000;

// One plain colour per picture, so a single pixel or the size is enough to tell pictures apart.
QImage filled(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Delivers the event directly and returns when it has been handled. The real pointer does not
// move, so its position has no influence on the result.
void moveMouse(QWidget* widget, const QPoint& pos)
{
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// Gives null when no button has that name; callers use the result unchecked, so renaming a button
// in the viewer breaks its tests here.
QPushButton* button(QWidget* viewer, const char* name)
{
    return viewer->findChild<QPushButton*>(QLatin1String(name));
}

} // namespace

class TestImageViewer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void canvasFitsAndCentres();
    void canvasZoomStopsAtItsLimits();
    void canvasZoomKeepsThePointUnderTheMouse();
    void canvasRotatesByQuarterTurns();
    void canvasDragsThePictureOrTheWindow();
    void canvasAtFullZoomDrawsOnlyWhatShows();

    void pagesWrapAround();
    void staleLoadsAreDropped();
    void refusedPictureSaysSo_data();
    void refusedPictureSaysSo();
    void progressOverlayGatesTheToolBar();
    void sourceSizeText_data();
    void sourceSizeText();
    void windowSizeForAPicture_data();
    void windowSizeForAPicture();
    void windowFollowsEachPicture_data();
    void windowFollowsEachPicture();
    void controlsAppearNearTheEdges();
    void controlsSitAtTheirEdges();
    void scaleLabelFollowsZoom();
    void saveAsCopiesTheFile();
    void openWithTakesOnlyImages();
    void doubleClickTogglesFullScreen();

private:
    QString write(const QString& name, const QImage& image);
    // One folder serves all tests. Each uses file names of its own, such as p0 or s0, so that one
    // does not overwrite another's pictures.
    QTemporaryDir m_dir;
};

void TestImageViewer::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestImageViewer::cleanup()
{
    // The hooks are global and their lambdas refer to local variables of the test that set them,
    // so they must be gone before another test can trigger a call.
    setSaveFileChooser(nullptr);
    QtImageViewer::setDesktopOpener(nullptr);
    // A load still running could read a file while the next test or data row rewrites it.
    PeerImageReader::waitForDone();
    QThreadPool::globalInstance()->waitForDone();
}

// Returns the full path, or an empty string if saving failed.
QString TestImageViewer::write(const QString& name, const QImage& image)
{
    const QString path = m_dir.filePath(name);
    if (!image.save(path, "PNG"))
        return QString();
    return path;
}

void TestImageViewer::canvasFitsAndCentres()
{
    QtImageCanvas canvas;
    canvas.resize(400, 300);
    canvas.setImage(filled(200, 100, Qt::red));
    QVERIFY(canvas.fits());
    // Smaller than the canvas, so it is shown at full size and centred: (400 - 200) / 2 = 100
    // across and (300 - 100) / 2 = 100 down.
    QCOMPARE(canvas.displayRect(), QRect(100, 100, 200, 100));
    QCOMPARE(canvas.scale(), 1.0);

    canvas.setImage(filled(800, 400, Qt::red));
    // fits() is about the full size. The picture is still shown whole, at the smaller of 400 / 800
    // and 300 / 400, which is 0.5; its height of 200 leaves 50 above and below.
    QVERIFY(!canvas.fits());
    QCOMPARE(canvas.displayRect(), QRect(0, 50, 400, 200));
    QCOMPARE(canvas.fitScale(), 0.5);

    // Painted on the dark background, inside the display rectangle only.
    canvas.setImage(filled(200, 100, Qt::red));
    const QImage shown = canvas.grab().toImage();
    QCOMPARE(QColor(shown.pixel(200, 150)), QColor(Qt::red));
    QVERIFY(QColor(shown.pixel(10, 10)) != QColor(Qt::red));
}

void TestImageViewer::canvasZoomStopsAtItsLimits()
{
    QtImageCanvas canvas;
    canvas.resize(400, 300);
    canvas.setImage(filled(1000, 500, Qt::blue));
    canvas.setScale(9.5);
    // One step multiplies by 1.1, so 9.5 would become 10.45 and is held at 10. A second step must
    // not move it either.
    canvas.zoomInAtCenter();
    QCOMPARE(canvas.scale(), 10.0);
    canvas.zoomInAtCenter();
    QCOMPARE(canvas.scale(), 10.0);

    canvas.setScale(0.052);
    // One step out divides by 1.1: 0.052 would become about 0.047 and is held at 0.05.
    canvas.zoomOutAtCenter();
    QCOMPARE(canvas.scale(), 0.05);
    canvas.zoomOutAtCenter();
    QCOMPARE(canvas.scale(), 0.05);
    // The lower limit applied to 1000 x 500 gives 50 x 25.
    QCOMPARE(canvas.displayRect().size(), QSize(50, 25));
}

void TestImageViewer::canvasZoomKeepsThePointUnderTheMouse()
{
    QtImageCanvas canvas;
    canvas.resize(400, 300);
    canvas.setImage(filled(400, 300, Qt::green));
    canvas.zoom(100, 100, true);
    // The picture point (100, 100) stays under the mouse.
    QCOMPARE(canvas.displayRect().topLeft(), QPoint(-10, -10));
    QCOMPARE(canvas.displayRect().size(), QSize(440, 330));
    // Zooming about a point near the corner would leave a gap: the picture
    // is pushed back against the side.
    canvas.zoom(399, 299, false);
    // Keeping the point under the mouse would put the left edge at 399 - 409 / 1.1, about 27, and
    // the top at about 18; both go back to 0.
    QCOMPARE(canvas.displayRect(), QRect(0, 0, 400, 300));
}

void TestImageViewer::canvasRotatesByQuarterTurns()
{
    QtImageCanvas canvas;
    canvas.resize(400, 300);
    QImage picture = filled(200, 100, Qt::white);
    // A single red corner pixel shows which way the picture was turned, which the size alone
    // cannot.
    picture.setPixel(0, 0, qRgb(255, 0, 0));
    canvas.setImage(picture);
    canvas.rotate();
    QCOMPARE(canvas.shownImage().size(), QSize(100, 200));
    // Clockwise: the top-left corner goes to the top-right.
    QCOMPARE(canvas.shownImage().pixel(99, 0), qRgb(255, 0, 0));
    QCOMPARE(canvas.displayRect(), QRect(150, 50, 100, 200));
    // Rotation changes the picture that is shown and leaves the source as it was loaded.
    QCOMPARE(canvas.sourceImage().size(), QSize(200, 100));
    canvas.rotate();
    canvas.rotate();
    canvas.rotate();
    // Four quarter turns must give back every pixel. QImage also compares formats, so the original
    // is converted to the shown one first.
    QCOMPARE(canvas.shownImage(), picture.convertToFormat(canvas.shownImage().format()));
    QCOMPARE(canvas.displayRect(), QRect(100, 100, 200, 100));
}

void TestImageViewer::canvasDragsThePictureOrTheWindow()
{
    QtImageCanvas canvas;
    canvas.resize(400, 300);
    canvas.move(100, 100);
    canvas.show();
    // The second half checks the window's position, so the canvas has to be a real window on
    // screen before it is moved.
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    canvas.setImage(filled(400, 300, Qt::green));
    canvas.zoomInAtCenter();
    // Two steps give 484 x 363 in a canvas of 400 x 300. That leaves 42 hidden at the left and
    // about 31 at the top, so the drag of 10 and 5 does not run into an edge.
    canvas.zoomInAtCenter();
    const QRect zoomed = canvas.displayRect();
    QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
    // A move event names no button of its own; the held left button in the button state is what
    // makes it a drag.
    QMouseEvent drag(QEvent::MouseMove, QPoint(190, 145), canvas.mapToGlobal(QPoint(190, 145)), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &drag);
    QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(190, 145));
    QCOMPARE(canvas.displayRect(), zoomed.translated(-10, -5));

    // A picture that fits drags the window.
    canvas.setImage(filled(100, 100, Qt::green));
    const QPoint start = canvas.pos();
    QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
    QMouseEvent move(QEvent::MouseMove, QPoint(230, 170), canvas.mapToGlobal(QPoint(230, 170)), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &move);
    QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(230, 170));
    // The window follows the pointer: from (200, 150) to (230, 170) is 30 to the right and 20
    // down.
    QCOMPARE(canvas.pos(), start + QPoint(30, 20));
}

void TestImageViewer::canvasAtFullZoomDrawsOnlyWhatShows()
{
    // A 12-megapixel photo, red left of its middle column, blue from it on.
    QImage photo(4000, 3000, QImage::Format_RGB32);
    photo.fill(Qt::red);
    {
        // The inner block ends the painter before the photo is handed over.
        QPainter painter(&photo);
        painter.fillRect(QRect(2000, 0, 2000, 3000), Qt::blue);
    }
    QtImageCanvas canvas;
    canvas.resize(800, 600);
    canvas.setImage(photo);
    // Drops the test's own reference, so the canvas alone decides how long the pixels are kept.
    photo = QImage();
    peakResidentBytes(true);
    canvas.setScale(10.0);
    QCOMPARE(canvas.displayRect().size(), QSize(40000, 30000));
    const QImage shown = canvas.grab().toImage();
    const qint64 peak = peakResidentBytes();
    // A reading of zero would let the limit below pass without having measured anything.
    QVERIFY(peak > 0);
    // The photo takes 48 MB at four bytes a pixel. Scaling all of it to 40000 x 30000 would take
    // 4.8 GB, so staying below 200 MB is possible only if just the visible part is drawn.
    QVERIFY2(peak < 200LL * 1024 * 1024, qPrintable(QString::number(peak)));
    // The widget's middle shows the photo's middle, ten times enlarged.
    QCOMPARE(QColor(shown.pixel(390, 300)), QColor(Qt::red));
    QCOMPARE(QColor(shown.pixel(410, 300)), QColor(Qt::blue));
    QCOMPARE(QColor(shown.pixel(0, 0)), QColor(Qt::red));
    QCOMPARE(QColor(shown.pixel(799, 599)), QColor(Qt::blue));
}

void TestImageViewer::pagesWrapAround()
{
    // The widths 30, 40 and 50 tell the pages apart by size.
    const QStringList paths { write(QStringLiteral("p0.png"), filled(30, 20, Qt::red)),
        write(QStringLiteral("p1.png"), filled(40, 20, Qt::green)),
        write(QStringLiteral("p2.png"), filled(50, 20, Qt::blue)) };
    QtImageViewer viewer;
    QSignalSpy indexChanged(&viewer, &QtImageViewer::viewIndexChanged);
    viewer.setImageList(paths, 2);
    QTRY_COMPARE_WITH_TIMEOUT(viewer.imagePath(), paths.at(2), kWaitMs);
    button(&viewer, "pushButtonNext")->click();
    // The index changes at once, while the picture follows when its load is done; that is why the
    // next check waits.
    QCOMPARE(viewer.currentIndex(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(viewer.image().size(), QSize(30, 20), kWaitMs);
    // Counts from one: index 0 of three pages reads "1/3".
    QCOMPARE(button(&viewer, "pushButtonNext")->toolTip(), QStringLiteral("1/3"));
    button(&viewer, "pushButtonPrev")->click();
    QCOMPARE(viewer.currentIndex(), 2);
    // One signal for setting the list and one for each of the two clicks.
    QCOMPARE(indexChanged.count(), 3);

    // With one picture the arrows do nothing.
    viewer.setImageList({ paths.at(1) }, 4);
    QCOMPARE(viewer.currentIndex(), 0);
    indexChanged.clear();
    button(&viewer, "pushButtonNext")->click();
    button(&viewer, "pushButtonPrev")->click();
    QCOMPARE(viewer.currentIndex(), 0);
    QCOMPARE(indexChanged.count(), 0);
    // An empty list is ignored.
    viewer.setImageList({}, 0);
    QCOMPARE(viewer.imageList().size(), 1);
}

void TestImageViewer::staleLoadsAreDropped()
{
    const QString first = write(QStringLiteral("s0.png"), filled(60, 30, Qt::red));
    const QString second = write(QStringLiteral("s1.png"), filled(70, 30, Qt::green));
    const QString missing = m_dir.filePath(QStringLiteral("not-yet.png"));
    QtImageViewer viewer;
    QSignalSpy loaded(&viewer, &QtImageViewer::imageLoaded);
    viewer.setImageList({ first, second, missing }, 0);
    // Moves on right away, without waiting, so the first picture's load is overtaken by the
    // second.
    viewer.showNext();
    QTRY_COMPARE_WITH_TIMEOUT(viewer.imagePath(), second, kWaitMs);
    // Gives the overtaken load time to finish and its queued result time to arrive; counting
    // earlier would miss a late one.
    QVERIFY(PeerImageReader::waitForDone(kWaitMs));
    QCoreApplication::processEvents();
    // One signal in total means that the first picture was never reported as shown.
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(viewer.image().size(), QSize(70, 30));

    // A file that is not there yet leaves the picture as it was, until the
    // download is done and the viewer is told again.
    viewer.showNext();
    QVERIFY(PeerImageReader::waitForDone(kWaitMs));
    QCoreApplication::processEvents();
    QCOMPARE(viewer.image().size(), QSize(70, 30));
    QVERIFY(filled(90, 30, Qt::blue).save(missing, "PNG"));
    viewer.updateViewImage();
    QTRY_COMPARE_WITH_TIMEOUT(viewer.imagePath(), missing, kWaitMs);

    // A list replaced under a load at the same index drops the old picture.
    viewer.setImageList({ first }, 0);
    // imageList() gives access to the viewer's own list, so the entry changes while the index
    // stays 0. Comparing indexes would therefore accept the old picture; the path has to be
    // compared as well.
    viewer.imageList()[0] = second;
    viewer.updateViewImage();
    QTRY_COMPARE_WITH_TIMEOUT(viewer.imagePath(), second, kWaitMs);
    // Waits again, so that a late result for the first path has its chance to replace the picture
    // wrongly.
    QVERIFY(PeerImageReader::waitForDone(kWaitMs));
    QCoreApplication::processEvents();
    QCOMPARE(viewer.imagePath(), second);
}

void TestImageViewer::refusedPictureSaysSo_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("text");
    // 100 scans claiming 8000 x 8000: their coefficients alone exceed what a
    // decode may hold, even at an eighth.
    QByteArray scans = progressiveJpeg(filled(16, 16, Qt::green), 100);
    // FF C2 starts the frame header of a progressive JPEG. Two length bytes and one precision byte
    // follow, so the height is at offset 5 and the width at offset 7.
    const int frame = scans.indexOf(QByteArray("\xFF\xC2", 2));
    QVERIFY(frame > 0);
    for (int at : { frame + 5, frame + 7 }) {
        // Sizes are stored high byte first: 8000 is 1F 40 in hexadecimal.
        scans[at] = char(8000 >> 8);
        scans[at + 1] = char(8000 & 0xFF);
    }
    QTest::newRow("too large") << scans << QStringLiteral("图片过大，无法显示");
    // A download cut off halfway through the picture's data.
    QImage noise(300, 200, QImage::Format_RGB32);
    // A plain colour would compress to almost nothing. This pattern keeps the PNG above 2000
    // bytes, so cutting it in half really removes picture data.
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 7 + y * 13) % 256, (x * y) % 256, (x ^ y) % 256));
    }
    QByteArray png;
    QBuffer buffer(&png);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QVERIFY(noise.save(&buffer, "PNG"));
    QVERIFY(png.size() > 2000);
    QTest::newRow("cut short") << png.left(png.size() / 2) << QStringLiteral("图片已损坏，无法显示");
    // An error page that was stored under the picture's name.
    QTest::newRow("not a picture") << QByteArray("<html><body>404 not found</body></html>\n")
                                   << QStringLiteral("图片已损坏，无法显示");
}

void TestImageViewer::refusedPictureSaysSo()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, text);
    // A good picture comes first, so that the test can tell whether the refused page leaves it on
    // screen.
    const QString shown = write(QStringLiteral("r0.png"), filled(60, 30, Qt::red));
    // Named like a picture whatever it holds.
    const QString refused = m_dir.filePath(QStringLiteral("r1.png"));
    QFile file(refused);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    QtImageViewer viewer;
    viewer.resize(600, 400);
    viewer.show();
    auto* label = viewer.findChild<QLabel*>(QStringLiteral("labelRefused"));
    QVERIFY(label);
    viewer.setImageList({ shown, refused }, 0);
    QTRY_COMPARE_WITH_TIMEOUT(viewer.imagePath(), shown, kWaitMs);
    QVERIFY(label->isHidden());

    // Neither blank nor the page before: a line that says why.
    viewer.showNext();
    QTRY_VERIFY_WITH_TIMEOUT(label->isVisible(), kWaitMs);
    QCOMPARE(label->text(), text);
    // Plain text, so nothing in the message can be taken for markup.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    // The earlier picture and its path must both go, or actions on the current picture would still
    // apply to the page before.
    QVERIFY(viewer.image().isNull());
    QVERIFY(viewer.imagePath().isEmpty());

    viewer.showPrevious();
    QTRY_COMPARE_WITH_TIMEOUT(viewer.imagePath(), shown, kWaitMs);
    // Going back to a good picture has to take the message away again.
    QVERIFY(label->isHidden());
}

void TestImageViewer::progressOverlayGatesTheToolBar()
{
    QtImageViewer viewer;
    QWidget* overlay = viewer.findChild<QWidget*>(QStringLiteral("widgetProgress"));
    QWidget* tools = viewer.findChild<QWidget*>(QStringLiteral("widgetTools"));
    QVERIFY(overlay->isHidden());
    viewer.showProgress(0);
    QVERIFY(!overlay->isHidden());
    QVERIFY(!tools->isEnabled());
    QCOMPARE(viewer.progress(), 0);
    const QList<QLabel*> labels = viewer.findChild<QLabel*>(QStringLiteral("labelProgress"))->findChildren<QLabel*>();
    // The text sits in a label inside "labelProgress", and there must be just one, so the checks
    // below read the right one.
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first()->text(), QStringLiteral("0%"));
    viewer.showProgress(42);
    QCOMPARE(labels.first()->text(), QStringLiteral("42%"));
    // Values outside 0 to 100 end the display, whichever side they lie on.
    for (int outside : { 101, -1 }) {
        // Brings the overlay back first, so each value has something to hide.
        viewer.showProgress(0);
        viewer.showProgress(outside);
        QVERIFY(overlay->isHidden());
        QVERIFY(tools->isEnabled());
        // -1 means that no download is shown, which keeps it apart from a download at 0.
        QCOMPARE(viewer.progress(), -1);
    }
}

void TestImageViewer::sourceSizeText_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QString>("text");
    // The unit changes above the limit and not at it: 1048576 bytes are still 1024.0K, and one
    // byte more gives 1.0M.
    QTest::newRow("1048576") << 1048576 << QStringLiteral("查看源图(1024.0K)");
    QTest::newRow("1048577") << 1048577 << QStringLiteral("查看源图(1.0M)");
    // 1025 / 1024 is 1.00098, shown with one decimal as 1.0.
    QTest::newRow("1025") << 1025 << QStringLiteral("查看源图(1.0K)");
    QTest::newRow("1024") << 1024 << QStringLiteral("查看源图()");
}

void TestImageViewer::sourceSizeText()
{
    QFETCH(int, bytes);
    QFETCH(QString, text);
    QtImageViewer viewer;
    // The button stays away until a size is known, and setting the size is what shows it.
    QVERIFY(!viewer.isViewSourceButtonShown());
    viewer.setSourceImageSize(bytes);
    QVERIFY(viewer.isViewSourceButtonShown());
    QCOMPARE(viewer.viewSourceText(), text);
    QSignalSpy viewSource(&viewer, &QtImageViewer::viewSourceImage);
    button(&viewer, "pushButtonViewSource")->click();
    QCOMPARE(viewSource.count(), 1);
    viewer.hideViewSourceButton();
    QVERIFY(!viewer.isViewSourceButtonShown());
}

void TestImageViewer::windowSizeForAPicture_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("expected");
    // The window is 120 wider than the picture and just as high: 800 + 120 = 920.
    QTest::newRow("fits the area") << QSize(800, 600) << QSize(920, 600);
    // 300 + 120 = 420 and 200 are both below the minimum, which applies to each side separately.
    QTest::newRow("smaller than the minimum") << QSize(300, 200) << QSize(500, 281);
    // Halved to 1900 x 500 to fit the area; the extra 120 would go beyond it, so the width stops
    // at 1900.
    QTest::newRow("larger than the area") << QSize(3800, 1000) << QSize(1900, 500);
    // The height decides: 1000 x 2000 is halved to 500 x 1000, and with the extra 120 the width is
    // 620.
    QTest::newRow("taller than the area") << QSize(1000, 2000) << QSize(620, 1000);
}

void TestImageViewer::windowSizeForAPicture()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, expected);
    QtImageViewer viewer;
    viewer.setMinimumSize(500, 281);
    // A fixed area keeps the result independent of the screen the test runs on.
    viewer.setAvailableRect(QRect(10, 20, 1900, 1000));
    QCOMPARE(viewer.windowSizeFor(picture), expected);
}

void TestImageViewer::windowFollowsEachPicture_data()
{
    // Pictures shown one after the other in the area (10, 20, 1900, 1000);
    // the user moves the window to (5, 5) after each but the last.
    QTest::addColumn<bool>("autoResize");
    QTest::addColumn<QList<QSize>>("pictures");
    QTest::addColumn<QRect>("expected");
    // Centred in the area: x = 10 + (1900 - 920) / 2 = 500 and y = 20 + (1000 - 600) / 2 = 220.
    QTest::newRow("first picture") << true << QList<QSize> { { 800, 600 } } << QRect(500, 220, 920, 600);
    QTest::newRow("wider one next") << true << QList<QSize> { { 800, 600 }, { 3800, 1000 } }
                                    << QRect(10, 270, 1900, 500);
    QTest::newRow("taller one next") << true << QList<QSize> { { 3800, 1000 }, { 1000, 2000 } }
                                     << QRect(650, 20, 620, 1000);
    // y is 20 + (1000 - 281) / 2 = 379.5, cut down to 379.
    QTest::newRow("small one next") << true << QList<QSize> { { 800, 600 }, { 300, 200 } }
                                    << QRect(710, 379, 500, 281);
    // The window already has the right size, so it stays where the user put it instead of being
    // centred again.
    QTest::newRow("same size next") << true << QList<QSize> { { 800, 600 }, { 800, 600 } }
                                    << QRect(5, 5, 920, 600);
    // With resizing off neither the size nor the position given by the user changes.
    QTest::newRow("turned off") << false << QList<QSize> { { 800, 600 }, { 3800, 1000 } }
                                << QRect(5, 5, 600, 400);
}

void TestImageViewer::windowFollowsEachPicture()
{
    QFETCH(bool, autoResize);
    QFETCH(QList<QSize>, pictures);
    QFETCH(QRect, expected);
    QStringList paths;
    for (const QSize& size : pictures) {
        paths << write(QStringLiteral("w%1.png").arg(paths.size()), filled(size.width(), size.height(), Qt::gray));
        QVERIFY(!paths.last().isEmpty());
    }
    QtImageViewer viewer;
    viewer.setMinimumSize(500, 281);
    viewer.setAvailableRect(QRect(10, 20, 1900, 1000));
    viewer.setAutoResize(autoResize);
    viewer.setGeometry(QRect(5, 5, 600, 400));
    viewer.setImageList(paths, 0);
    for (int index = 0; index < paths.size(); ++index) {
        if (index > 0) {
            // Stands for the user moving the window between pictures, which shows whether the next
            // one centres it again.
            viewer.move(5, 5);
            viewer.showNext();
        }
        // Waits for each picture before going on; a page left too early would be dropped and never
        // size the window.
        QTRY_COMPARE_WITH_TIMEOUT(viewer.imagePath(), paths.at(index), kWaitMs);
    }
    QCOMPARE(viewer.geometry(), expected);
}

void TestImageViewer::controlsSitAtTheirEdges()
{
    QtImageViewer viewer;
    // The same size as the window, so white fills all of it and the controls stand out against it
    // in the grab below.
    viewer.setViewImage(filled(640, 400, Qt::white));
    viewer.resize(640, 400);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    // Visits the top right corner and then points along the bottom edge, so every control has been
    // brought up once before it is measured. The last point leaves the tool bar showing.
    moveMouse(&viewer, QPoint(620, 10));
    moveMouse(&viewer, QPoint(320, 390));
    moveMouse(&viewer, QPoint(10, 390));
    moveMouse(&viewer, QPoint(630, 390));
    QWidget* tools = viewer.findChild<QWidget*>(QStringLiteral("widgetTools"));
    QWidget* closeHolder = viewer.findChild<QWidget*>(QStringLiteral("widgetClose"));
    QWidget* previous = viewer.findChild<QWidget*>(QStringLiteral("prevWidget"));
    QVERIFY(!tools->isHidden());

    // The close button in the top right corner.
    QCOMPARE(closeHolder->geometry(), QRect(600, 0, 40, 42));
    // The tool bar a strip along the bottom, centred, as high as its buttons
    // and margins; its separators no higher than the buttons.
    const QRect bar = tools->geometry();
    QVERIFY2(bar.height() <= 60, qPrintable(QStringLiteral("tool bar %1 high").arg(bar.height())));
    // QRect counts the last row inside the rectangle, so a bar at the very bottom of 400 rows ends
    // at 399.
    QCOMPARE(bar.bottom(), 399);
    // One pixel of play for rounding when the widths differ by an odd number.
    QVERIFY(qAbs(bar.center().x() - 320) <= 1);
    const QRect save = button(&viewer, "pushButtonSave")->geometry();
    for (QFrame* line : tools->findChildren<QFrame*>()) {
        // QLabel is a QFrame too, so the search finds more than separators; only the vertical
        // lines are meant.
        if (line->frameShape() == QFrame::VLine)
            QVERIFY(line->height() <= save.height());
    }
    // The arrows halfway down.
    QVERIFY(qAbs(previous->geometry().center().y() - 200) <= 30);

    // Painted so: the picture's white shows above the bar, the bar's dark
    // translucent fill inside it.
    const QImage shown = viewer.grab().toImage();
    QCOMPARE(QColor(shown.pixel(320, bar.top() - 5)), QColor(Qt::white));
    // White has a grey value of 255, so anything below 200 means the dark fill was painted over
    // it.
    QVERIFY(qGray(shown.pixel(bar.left() + 5, bar.center().y())) < 200);
}

void TestImageViewer::controlsAppearNearTheEdges()
{
    QtImageViewer viewer;
    // These files do not exist. Just the number of entries matters here, since arrows need more
    // than one page.
    viewer.setImageList({ QStringLiteral("first.png"), QStringLiteral("second.png") }, 0);
    viewer.resize(800, 600);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    QWidget* tools = viewer.findChild<QWidget*>(QStringLiteral("widgetTools"));
    QPushButton* close = button(&viewer, "pushButtonClose");
    QPushButton* previous = button(&viewer, "pushButtonPrev");
    QPushButton* next = button(&viewer, "pushButtonNext");
    QVERIFY(close->isHidden() && previous->isHidden() && next->isHidden() && tools->isHidden());

    // A pointer position in the 800 x 600 window and the controls that must show there. The last
    // case lies near two edges at once and has to show both controls.
    struct Case
    {
        QPoint at;
        bool close, previous, next, tools;
    };
    const Case cases[] = {
        { QPoint(400, 300), false, false, false, false },
        { QPoint(400, 100), true, false, false, false },
        { QPoint(100, 300), false, true, false, false },
        { QPoint(700, 300), false, false, true, false },
        { QPoint(400, 500), false, false, false, true },
        { QPoint(50, 560), false, true, false, true },
    };
    for (const Case& c : cases) {
        moveMouse(&viewer, c.at);
        // isHidden() tells the control's own state, whatever the state of the widgets around it.
        QCOMPARE(!close->isHidden(), c.close);
        QCOMPARE(!previous->isHidden(), c.previous);
        QCOMPARE(!next->isHidden(), c.next);
        QCOMPARE(!tools->isHidden(), c.tools);
    }
    // While a download runs the tool bar stays away.
    moveMouse(&viewer, QPoint(400, 300));
    viewer.showProgress(10);
    moveMouse(&viewer, QPoint(400, 500));
    QVERIFY(tools->isHidden());
    // Ends the download display, so that the tool bar can appear again for the check that follows.
    viewer.showProgress(-1);

    QEvent leave(QEvent::Leave);
    // Shows the previous button and the tool bar, so the leave event has something to hide.
    moveMouse(&viewer, QPoint(50, 560));
    QApplication::sendEvent(&viewer, &leave);
    QVERIFY(close->isHidden() && previous->isHidden() && next->isHidden() && tools->isHidden());

    // A single picture shows no arrows, whatever edge the mouse is near.
    viewer.setImageList({ QStringLiteral("only.png") }, 0);
    for (const QPoint& at : { QPoint(100, 300), QPoint(700, 300), QPoint(50, 560) }) {
        moveMouse(&viewer, at);
        QVERIFY(previous->isHidden() && next->isHidden());
    }

    // Escape closes the whole window, so this has to be the last step.
    QTest::keyClick(&viewer, Qt::Key_Escape);
    QVERIFY(!viewer.isVisible());
}

void TestImageViewer::scaleLabelFollowsZoom()
{
    QtImageViewer viewer;
    viewer.resize(600, 400);
    viewer.setViewImage(filled(1200, 400, Qt::gray));
    // 1200 pixels into a width of 600 gives 50%; the height of 400 would fit as it is.
    QCOMPARE(viewer.scaleText(), QStringLiteral("50%"));
    // An angle of 120 is one notch of a common mouse wheel and makes one zoom step: 50% times 1.1
    // is 55%.
    QWheelEvent wheel(QPointF(300, 200), viewer.mapToGlobal(QPoint(300, 200)), QPoint(), QPoint(0, 120),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&viewer, &wheel);
    QCOMPARE(viewer.scaleText(), QStringLiteral("55%"));
    button(&viewer, "pushButtonZoomOut")->click();
    // The button divides by the same 1.1, so one step out undoes one notch in.
    QCOMPARE(viewer.scaleText(), QStringLiteral("50%"));
    button(&viewer, "pushButtonActualScale")->click();
    QCOMPARE(viewer.scaleText(), QStringLiteral("100%"));
    QCOMPARE(viewer.displayRect().size(), QSize(1200, 400));
    button(&viewer, "pushButtonRotate")->click();
    // Rotating keeps the scale that was chosen and does not fit the picture to the window again.
    QCOMPARE(viewer.scaleText(), QStringLiteral("100%"));
    QCOMPARE(viewer.shownImage().size(), QSize(400, 1200));
}

void TestImageViewer::saveAsCopiesTheFile()
{
    const QString source = write(QStringLiteral("keep.png"), filled(16, 16, Qt::magenta));
    QtImageViewer viewer;
    viewer.setImageList({ source }, 0);
    QString offered;
    QString filter;
    // Has no extension, so the viewer has to add ".png" itself. The lambda reads this variable by
    // reference, so later assignments change what the next click gets.
    QString answer = m_dir.filePath(QStringLiteral("copy"));
    setSaveFileChooser([&](QWidget*, const QString&, const QString& start, const QString& f) {
        offered = start;
        filter = f;
        return answer;
    });
    button(&viewer, "pushButtonSave")->click();
    QVERIFY(offered.contains(QStringLiteral("/图片")));
    QCOMPARE(filter, QStringLiteral("*.png"));
    QFile copy(m_dir.filePath(QStringLiteral("copy.png")));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QFile original(source);
    QVERIFY(original.open(QIODevice::ReadOnly));
    // Compares the bytes and not the pixels: the file is copied, not encoded anew.
    QCOMPARE(copy.readAll(), original.readAll());
    copy.close();

    // Saving over a file the dialog let the user replace replaces it.
    QVERIFY(filled(4, 4, Qt::black).save(m_dir.filePath(QStringLiteral("old.png")), "PNG"));
    answer = m_dir.filePath(QStringLiteral("old.png"));
    button(&viewer, "pushButtonSave")->click();
    QCOMPARE(QImageReader(answer).size(), QSize(16, 16));
    QVERIFY(!viewer.findChild<QMessageBox*>());

    // The folder does not exist, so the write must fail, and the user has to be told.
    answer = m_dir.filePath(QStringLiteral("no/such/folder/x.png"));
    button(&viewer, "pushButtonSave")->click();
    QVERIFY(viewer.findChild<QMessageBox*>(QStringLiteral("saveFailure")));
}

void TestImageViewer::openWithTakesOnlyImages()
{
    const QString image = write(QStringLiteral("real.png"), filled(8, 8, Qt::cyan));
    // The name says picture but the content is a shell script, so a check of the extension alone
    // would hand it to the desktop.
    const QString fake = m_dir.filePath(QStringLiteral("script.png"));
    QFile file(fake);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\necho not a picture\n");
    file.close();

    QList<QUrl> opened;
    // Records the address instead of starting a program, and reports success to the viewer.
    QtImageViewer::setDesktopOpener([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    QtImageViewer viewer;
    viewer.setImageList({ image, fake }, 0);
    button(&viewer, "pushButtonOpenWith")->click();
    viewer.showNext();
    button(&viewer, "pushButtonOpenWith")->click();
    // One entry after two clicks: the picture was passed on and the script was not.
    QCOMPARE(opened, QList<QUrl> { QUrl::fromLocalFile(image) });
}

void TestImageViewer::doubleClickTogglesFullScreen()
{
    QtImageViewer viewer;
    viewer.resize(600, 400);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    QPushButton* fullScreen = button(&viewer, "pushButtonFullScreen");
    QTest::mouseDClick(&viewer, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    // The button has to follow at once, though the double click did not go through it.
    QVERIFY(fullScreen->isChecked());
    // The window system may apply the new state later, so this waits for it.
    QTRY_VERIFY(viewer.windowState() & Qt::WindowFullScreen);
    QTest::mouseDClick(&viewer, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    QVERIFY(!fullScreen->isChecked());
    QTRY_VERIFY(!(viewer.windowState() & Qt::WindowFullScreen));
}

// Widgets need a QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(TestImageViewer)
#include "tst_imageviewer.moc"
