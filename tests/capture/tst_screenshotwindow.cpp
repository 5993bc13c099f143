/*
 * Drives a live QtScreenshot window with simulated mouse and key input and compares what it shows,
 * returns and saves with an injected desktop whose colours follow from the pixel's position. Two
 * tests enter through QtScreenshot::capture(), which blocks until the window is done, so their
 * input comes from a zero timer that fires inside that call. The others open the window through
 * OpenWindow and read its ScreenshotContext between steps. Input points are in window coordinates
 * while the composed picture starts at the selection's top left, so expected pixels are shifted by
 * that corner. The desktop, the window source and the save chooser are hooks outside the window:
 * init() and cleanup() set and clear them around each test.
 */
#include "ScreenshotFixture.h"

#include "QtMagnifier.h"
#include "QtMosaicWidget.h"
#include "QtPaletteWidget.h"
#include "QtResizeByMouseExtender.h"
#include "QtScreeshotMenus.h"
#include "QtTextWidget.h"
#include "SaveFileChooser.h"
#include "ScreenshotContext.h"
#include "TopLevelWindows.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cmath>

namespace {

constexpr QRgb kRed = 0xFFFB3838; // the palette's start colour, 251, 56, 56

// A screenshot window opened for one test and gone after it.
class OpenWindow final
{
public:
    OpenWindow()
        : m_window(new QtScreenshot)
    {
    }
    // The QPointer turns null if the window has already deleted itself, and deleting null does
    // nothing, so a test may close the window early.
    ~OpenWindow() { delete m_window.data(); }
    // Two copies would share one window, and the first to go would take it away from the other.
    OpenWindow(const OpenWindow&) = delete;
    OpenWindow& operator=(const OpenWindow&) = delete;

    // Gives null once the window is gone, so use it only while the window exists.
    QtScreenshot* operator->() const { return m_window; }
    QtScreenshot* get() const { return m_window; }
    ScreenshotContext* context() const { return m_window->context(); }

private:
    QPointer<QtScreenshot> m_window;
};

void selectRegion(QtScreenshot* w, const QRect& region)
{
    // The end point is one past QRect::bottomRight(): for (100, 80, 200, 100) the drag ends at
    // (300, 180), not (299, 179), and the selection comes out exactly 200 by 100.
    drag(w, region.topLeft(), region.topLeft() + QPoint(region.width(), region.height()));
}

// Goes through the real button, so the menu and the context change together. The id is a
// ScreenshotContext state, which is why tests can compare currentStateId() with the tool they
// chose.
void chooseTool(QtScreenshot* w, int id)
{
    w->menus()->toolButton(id)->click();
}

// The name is the button's object name. An unknown name gives null, and callers click the result
// directly, so the names here must follow those in the menus.
QToolButton* menuButton(QtScreenshot* w, const char* name)
{
    return w->menus()->findChild<QToolButton*>(QLatin1String(name));
}

// The point `back` pixels from `to` towards `from`, moved `side` pixels to the
// left of the way from `from` to `to`.
QPoint alongFromEnd(const QPoint& from, const QPoint& to, double back, double side)
{
    // The two points must differ, as the way is divided by its length. With y growing downwards,
    // the left of a way to the right is up: from (50, 100) to (250, 100), back 10 and side 3 give
    // (240, 97). A negative back goes past the end.
    const QPointF way = to - from;
    const double length = std::hypot(way.x(), way.y());
    const QPointF unit = way / length;
    const QPointF left(unit.y(), -unit.x());
    const QPointF at = QPointF(to) - unit * back + left * side;
    return QPoint(int(std::floor(at.x())), int(std::floor(at.y())));
}

// Pixels an annotation made: the desktop never has blue below 128.
int annotatedPixels(const QImage& image)
{
    // The start colour has blue 56 and black text has 0, so both count. The limit of 100 leaves
    // out faint antialiased edges: over a desktop blue of 128, the red must cover about two fifths
    // of a pixel to count.
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += qBlue(image.pixel(x, y)) < 100 ? 1 : 0;
    }
    return count;
}

} // namespace

// Qt Test runs init() and cleanup() around each test and around each row of a test that has a
// _data slot. A slot named like a test plus _data only fills that test's table; the test reads its
// row with QFETCH, by column name.
class TestScreenshotWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void finishReturnsTheSelectionWithTheRectangleOnTop();
    void escapeReturnsNothing_data();
    void escapeReturnsNothing();
    void clickChoosesTheWindowUnderTheCursor();
    void dragChoosesTheDraggedRectangle();
    void heldPressChoosesNothing();
    void eachShapeLandsInThePicture_data();
    void eachShapeLandsInThePicture();
    void strokesLandWhereDrawn_data();
    void strokesLandWhereDrawn();
    void undoStepsBack();
    void mosaicTakesBlockMeans_data();
    void mosaicTakesBlockMeans();
    void mosaicFollowsTheSlider();
    void textLandsInThePicture();
    void blankTextBoxesGoAway();
    void saveWritesAPngOrSaysItFailed();
    void labelAndToolBarStayOnScreen();
    void backgroundAndSelectionLineUpAwayFromTheDesktopCorner();

private:
    // Lives from init() to cleanup(), so it outlasts the windows a test opens.
    std::unique_ptr<InjectedDesktop> m_desktop;
};

void TestScreenshotWindow::init()
{
    m_desktop = std::make_unique<InjectedDesktop>();
    // An empty list keeps the windows really open on the machine from being offered under the
    // cursor. Tests that need windows replace this source.
    setTopLevelWindowSource([] { return QVector<TopLevelWindowEntry>(); });
}

void TestScreenshotWindow::cleanup()
{
    // A closed window goes once control is back in the event loop.
    QTRY_VERIFY(!QtScreenshot::current());
    // The hooks go only after the window has, so that no window outlives what it was opened on.
    // The chooser also has to be dropped because it may refer to locals of the test that set it.
    setSaveFileChooser(nullptr);
    setTopLevelWindowSource(nullptr);
    m_desktop.reset();
}

void TestScreenshotWindow::finishReturnsTheSelectionWithTheRectangleOnTop()
{
    // Starts out non-null, so the check for null below passes only if the nested capture() really
    // ran and returned nothing.
    std::shared_ptr<QPixmap> second = std::make_shared<QPixmap>(1, 1);
    bool stillOpen = false;
    // Fires once the event loop inside capture() runs, when the window is already current. Results
    // are stored and checked after capture() returns, because a failing QVERIFY in here would
    // leave only the lambda, not the test.
    QTimer::singleShot(0, this, [&] {
        QtScreenshot* w = QtScreenshot::current();
        if (!w)
            return;
        selectRegion(w, QRect(100, 80, 200, 100));
        // A second request while the tool is open gets nothing, at once.
        second = QtScreenshot::capture();
        // The refused request must neither close nor replace the window already open.
        stillOpen = QtScreenshot::current() == w;
        chooseTool(w, ScreenshotContext::Rectangle);
        drag(w, QPoint(120, 100), QPoint(200, 150));
        menuButton(w, "toolButtonFinish")->click();
    });
    // Blocks until the Finish button is clicked in the timer's lambda.
    const std::shared_ptr<QPixmap> result = QtScreenshot::capture();
    QVERIFY(!second);
    QVERIFY(stillOpen);
    QVERIFY(result);
    const QImage image = result->toImage();
    QCOMPARE(image.size(), QSize(200, 100));
    // Undarkened desktop, exactly the selection's pixels.
    QCOMPARE(image.pixel(0, 0), desktopPixel(100, 80));
    // The last pixel of the selection: 100 + 199 and 80 + 99. An offset or size wrong by one would
    // show here.
    QCOMPARE(image.pixel(199, 99), desktopPixel(299, 179));
    // Inside the drawn rectangle, where the desktop must still show: only the outline is painted.
    QCOMPARE(image.pixel(60, 45), desktopPixel(160, 125));
    // The rectangle (20, 20)-(100, 70) in the picture, 3 pixels wide, on top.
    QCOMPARE(image.pixel(20, 45), kRed);
    // The top edge; the right and bottom edges follow, after the left one above.
    QCOMPARE(image.pixel(60, 20), kRed);
    QCOMPARE(image.pixel(100, 60), kRed);
    QCOMPARE(image.pixel(60, 70), kRed);
    QCOMPARE(image.pixel(150, 45), desktopPixel(250, 125));
}

void TestScreenshotWindow::escapeReturnsNothing_data()
{
    QTest::addColumn<bool>("drawFirst");
    // Escape must discard everything both before a selection exists and with a selection and a
    // finished stroke in place.
    QTest::newRow("at once") << false;
    QTest::newRow("after drawing") << true;
}

void TestScreenshotWindow::escapeReturnsNothing()
{
    QFETCH(bool, drawFirst);
    QTimer::singleShot(0, this, [drawFirst] {
        QtScreenshot* w = QtScreenshot::current();
        if (!w)
            return;
        if (drawFirst) {
            selectRegion(w, QRect(50, 50, 200, 200));
            chooseTool(w, ScreenshotContext::Brush);
            drag(w, QPoint(60, 60), QPoint(150, 120));
        }
        QTest::keyClick(w, Qt::Key_Escape);
    });
    // Returns only because the timer's Escape closes the window, and must give null instead of an
    // empty picture.
    QVERIFY(!QtScreenshot::capture());
}

void TestScreenshotWindow::clickChoosesTheWindowUnderTheCursor()
{
    // Both rectangles contain (100, 100); the first entry, which lies within the second, has to
    // win.
    setTopLevelWindowSource([] {
        return QVector<TopLevelWindowEntry> { { 7, QRect(40, 30, 300, 200), 1 }, { 8, QRect(0, 0, 600, 500), 1 } };
    });
    // Comes after the new source is set and before the window opens, so that the hover meets these
    // entries.
    refreshTopLevelWindows();
    OpenWindow w;
    hover(w.get(), QPoint(100, 100));
    QCOMPARE(*w.context()->hoverRect(), QRect(40, 30, 300, 200));
    // Before anything is selected, the magnifier already reads out the size of the offered window.
    QCOMPARE(w->magnifier()->sizeReadout(), QSize(300, 200));
    QVERIFY(!w->magnifier()->isHidden());
    // Press and release at one point, without a drag between them, accept the offered rectangle.
    press(w.get(), QPoint(100, 100));
    release(w.get(), QPoint(100, 100));
    // From here on the selection is adjusted, not chosen: the magnifier gives way to the tool bar,
    // the size label and resizing.
    QCOMPARE(w.context()->currentStateId(), int(ScreenshotContext::MoveRect));
    QCOMPARE(*w.context()->selection(), QRect(40, 30, 300, 200));
    QVERIFY(w->magnifier()->isHidden());
    QVERIFY(!w->menus()->isHidden());
    QCOMPARE(w->sizeLabel()->text(), QStringLiteral("300×200"));
    QVERIFY(w->extender()->isEnabled());
}

void TestScreenshotWindow::dragChoosesTheDraggedRectangle()
{
    OpenWindow w;
    // Dragged from bottom right to top left. The corners are put in order, giving left 100, top
    // 50, width 300 - 100 and height 200 - 50.
    drag(w.get(), QPoint(300, 200), QPoint(100, 50));
    QCOMPARE(*w.context()->selection(), QRect(100, 50, 200, 150));
    QCOMPARE(w.context()->currentStateId(), int(ScreenshotContext::MoveRect));

    // Moving it by dragging inside, also past the screen's edge.
    drag(w.get(), QPoint(150, 100), QPoint(190, 90));
    // Moved by the drag's (40, -10), with the size kept.
    QCOMPARE(*w.context()->selection(), QRect(140, 40, 200, 150));
    drag(w.get(), QPoint(200, 100), QPoint(200, 20));
    // 40 - 80: the move is not stopped at the screen's edge. The selection now covers y -40 to
    // 109, so (200, 100) below is still inside it.
    QCOMPARE(w.context()->selection()->top(), -40);

    // The bright area is the undarkened desktop; outside it is darkened.
    const QImage shown = w->grab().toImage();
    QCOMPARE(shown.pixel(200, 100), desktopPixel(200, 100));
    // Undarkened desktop has blue of at least 128, so anything less proves the darkening.
    QVERIFY(qBlue(shown.pixel(400, 300)) < 128);
}

void TestScreenshotWindow::heldPressChoosesNothing()
{
    setTopLevelWindowSource(
        [] { return QVector<TopLevelWindowEntry> { { 7, QRect(40, 30, 300, 200), 1 } }; });
    refreshTopLevelWindows();
    OpenWindow w;
    hover(w.get(), QPoint(100, 100));
    press(w.get(), QPoint(100, 100));
    // A press held still for a second forgets the offered window.
    QTRY_VERIFY_WITH_TIMEOUT(!w.context()->hoverRect()->isValid(), 10000);
    // With no window on offer the release has nothing to accept: the tool stays in SelectRect
    // without a valid selection.
    release(w.get(), QPoint(100, 100));
    QCOMPARE(w.context()->currentStateId(), int(ScreenshotContext::SelectRect));
    QVERIFY(!w.context()->selection()->isValid());
    // The release looked the window up again.
    QCOMPARE(*w.context()->hoverRect(), QRect(40, 30, 300, 200));
}

void TestScreenshotWindow::eachShapeLandsInThePicture_data()
{
    QTest::addColumn<int>("tool");
    QTest::newRow("rectangle") << int(ScreenshotContext::Rectangle);
    QTest::newRow("ellipse") << int(ScreenshotContext::Ellipse);
    QTest::newRow("arrow") << int(ScreenshotContext::Arrow);
    QTest::newRow("brush") << int(ScreenshotContext::Brush);
}

void TestScreenshotWindow::eachShapeLandsInThePicture()
{
    QFETCH(int, tool);
    OpenWindow w;
    selectRegion(w.get(), QRect(100, 100, 300, 200));
    chooseTool(w.get(), tool);
    // Choosing a tool makes its id the current state.
    QCOMPARE(w.context()->currentStateId(), tool);
    QVERIFY(w.context()->palette());
    // The drag leaves the selection: the shape ends at the last point inside.
    drag(w.get(), QPoint(150, 150), QPoint(500, 250));
    QCOMPARE(w.context()->layers()->size(), 1);
    const QImage picture = w.context()->compose().toImage();
    QCOMPARE(picture.size(), QSize(300, 200));
    // A low bound shows that something was drawn without tying the test to one shape's exact
    // outline.
    QVERIFY(annotatedPixels(picture) > 20);
    // Nothing reaches the part of the selection past the last inside point.
    QCOMPARE(annotatedPixels(picture.copy(QRect(260, 0, 40, 200))), 0);
}

void TestScreenshotWindow::strokesLandWhereDrawn_data()
{
    // Over the selection (100, 100, 300, 200): the way is in window
    // coordinates, the pixels in the picture's. The arrow's head is 15
    // pixels long and 15 wide at the default line width of 3.
    QTest::addColumn<int>("tool");
    // The points to press and drag through, in order; the next two columns hold points that must
    // carry the annotation and points that must still be plain desktop.
    QTest::addColumn<QList<QPoint>>("way");
    QTest::addColumn<QList<QPoint>>("drawn");
    QTest::addColumn<QList<QPoint>>("untouched");
    const QPoint origin(100, 100);
    const auto arrow = [&](const char* name, const QPoint& from, const QPoint& to) {
        // Taking off the selection's corner turns window coordinates into the picture's.
        const QPoint start = from - origin;
        const QPoint end = to - origin;
        const double length = std::hypot(double(end.x() - start.x()), double(end.y() - start.y()));
        // On the shaft two thirds of the way; off the axis inside the head on
        // both sides; nothing of the kind at the tail, nor past the tip.
        QTest::newRow(name) << int(ScreenshotContext::Arrow) << QList<QPoint> { from, (from + to) / 2, to }
                            << QList<QPoint> { alongFromEnd(start, end, length / 3, 0),
                                   alongFromEnd(start, end, 10, 3), alongFromEnd(start, end, 10, -3) }
                            << QList<QPoint> { alongFromEnd(end, start, 10, 3), alongFromEnd(end, start, 10, -3),
                                   alongFromEnd(start, end, -6, 0) };
    };
    // In the picture this runs from (50, 100) to (250, 100). Drawn: (183, 100) on the shaft, (240,
    // 97) and (240, 103) in the head, which is 5 pixels wide to each side there. Untouched: (60,
    // 103) and (60, 97), beyond the shaft's 1.5 pixels at the tail, and (256, 100) past the tip.
    arrow("arrow to the right", QPoint(150, 200), QPoint(350, 200));
    // A slanted way and a vertical one catch a head that is turned or mirrored wrongly, which the
    // level arrow alone could miss.
    arrow("arrow up and to the left", QPoint(350, 250), QPoint(150, 150));
    arrow("arrow straight down", QPoint(250, 120), QPoint(250, 280));
    // Both segments of a bent stroke; not the straight way from its first
    // point to its last, nor the inside of its corner.
    QTest::newRow("brush with a corner") << int(ScreenshotContext::Brush)
                                         << QList<QPoint> { { 150, 150 }, { 300, 150 }, { 300, 250 } }
                                         << QList<QPoint> { { 120, 50 }, { 200, 110 } }
                                         << QList<QPoint> { { 125, 100 }, { 120, 110 } };
    // In the picture a V through (50, 50), (150, 150) and (250, 50). The drawn points are the
    // middles of its two arms; the untouched ones lie between the arms and on the straight line
    // joining its ends.
    QTest::newRow("brush down and up") << int(ScreenshotContext::Brush)
                                       << QList<QPoint> { { 150, 150 }, { 250, 250 }, { 350, 150 } }
                                       << QList<QPoint> { { 100, 100 }, { 200, 100 } }
                                       << QList<QPoint> { { 150, 100 }, { 150, 50 } };
}

void TestScreenshotWindow::strokesLandWhereDrawn()
{
    QFETCH(int, tool);
    QFETCH(QList<QPoint>, way);
    QFETCH(QList<QPoint>, drawn);
    QFETCH(QList<QPoint>, untouched);
    OpenWindow w;
    const QRect selection(100, 100, 300, 200);
    selectRegion(w.get(), selection);
    chooseTool(w.get(), tool);
    press(w.get(), way.first());
    // Visits each point after the pressed one, so corners in the way reach the tool as separate
    // moves.
    for (const QPoint& point : way.mid(1))
        dragTo(w.get(), point);
    release(w.get(), way.last());
    QCOMPARE(w.context()->layers()->size(), 1);
    const QImage picture = w.context()->compose().toImage();
    // Tests for low blue, not an exact colour, since antialiasing may blend a stroke's pixels with
    // the desktop.
    for (const QPoint& at : drawn) {
        QVERIFY2(qBlue(picture.pixel(at)) < 100,
            qPrintable(QStringLiteral("nothing drawn at %1, %2").arg(at.x()).arg(at.y())));
    }
    for (const QPoint& at : untouched) {
        // Back to desktop coordinates. Here the colour must match exactly, so even a faint trace
        // fails.
        const QPoint onDesktop = at + selection.topLeft();
        QVERIFY2(picture.pixel(at) == desktopPixel(onDesktop.x(), onDesktop.y()),
            qPrintable(QStringLiteral("drawn at %1, %2").arg(at.x()).arg(at.y())));
    }
}

void TestScreenshotWindow::undoStepsBack()
{
    OpenWindow w;
    selectRegion(w.get(), QRect(100, 100, 300, 200));
    chooseTool(w.get(), ScreenshotContext::Rectangle);
    // Three overlapping rectangles, each 20 pixels further right, all starting and ending inside
    // the selection.
    for (int i = 0; i < 3; ++i)
        drag(w.get(), QPoint(120 + 20 * i, 120), QPoint(200 + 20 * i, 200));
    QCOMPARE(w.context()->layers()->size(), 3);
    QToolButton* undo = menuButton(w.get(), "toolButtonUndo");

    // Watches the widget itself: it leaves the layer list at once but may be deleted only later in
    // the event loop, hence the wait below.
    QPointer<QWidget> top = w.context()->layers()->last();
    undo->click();
    QCOMPARE(w.context()->layers()->size(), 2);
    QTRY_VERIFY(!top);
    // No tool looks chosen, but the tool stays until its layers are gone.
    QVERIFY(!w->menus()->buttonGroup()->checkedButton());
    QCOMPARE(w.context()->currentStateId(), int(ScreenshotContext::Rectangle));
    // Two layers are left, so these clicks remove them, and losing the last one returns the tool
    // to MoveRect.
    undo->click();
    undo->click();
    QVERIFY(w.context()->layers()->isEmpty());
    QCOMPARE(w.context()->currentStateId(), int(ScreenshotContext::MoveRect));

    // Without layers, undo drops the selection itself and the window looks as it did when opened.
    undo->click();
    QCOMPARE(w.context()->currentStateId(), int(ScreenshotContext::SelectRect));
    QVERIFY(!w.context()->selection()->isValid());
    QVERIFY(!w.context()->hoverRect()->isValid());
    QVERIFY(!w->magnifier()->isHidden());
    QVERIFY(w->menus()->isHidden());
    QVERIFY(w->sizeLabel()->isHidden());
    // Nothing more to undo.
    w.context()->undo();
    QCOMPARE(w.context()->currentStateId(), int(ScreenshotContext::SelectRect));
}

void TestScreenshotWindow::mosaicTakesBlockMeans_data()
{
    // The first column is the slider's value, the second the side in pixels of the square blocks
    // it must give.
    QTest::addColumn<int>("blur");
    QTest::addColumn<int>("block");
    QTest::newRow("blur 0") << 0 << 4;
    QTest::newRow("blur 50") << 50 << 12;
    QTest::newRow("blur 99") << 99 << 20;
}

void TestScreenshotWindow::mosaicTakesBlockMeans()
{
    QFETCH(int, blur);
    QFETCH(int, block);
    OpenWindow w;
    selectRegion(w.get(), QRect(40, 40, 200, 160));
    chooseTool(w.get(), ScreenshotContext::Mosaic);
    // Set before the press, so that the dab is made with this block size from the start.
    w.context()->palette()->findChild<QSlider*>()->setValue(blur);
    const QPoint dab(100, 100);
    // A press without a move already stamps one disc around the point.
    press(w.get(), dab);
    release(w.get(), dab);
    QCOMPARE(w.context()->layers()->size(), 1);
    auto* mosaic = qobject_cast<QtMosaicWidget*>(w.context()->layers()->first());
    QVERIFY(mosaic);
    QCOMPARE(mosaic->blockSize(), block);

    // Every pixel of the disc takes its block's mean: the block's first
    // position plus (block - 1) / 2 in red and green, blue as it was.
    const QImage painted = mosaic->mosaicImage();
    // Blocks are counted from the window's corner, not from the dab or the selection. With block
    // 12, x 100 lies in block 8, covering 96 to 107; the mean 101.5 is cut to 96 + 5 = 101.
    const auto mean = [block](int x, int y) {
        return qRgb((x / block) * block + (block - 1) / 2, (y / block) * block + (block - 1) / 2, 128);
    };
    // Points up to 9 pixels from the centre are painted. The two after them, about 14 and 11
    // pixels away, must stay transparent, which bounds the disc's radius.
    for (const QPoint& p : { dab, dab + QPoint(9, 0), dab + QPoint(-6, 6), dab + QPoint(0, -9) })
        QCOMPARE(painted.pixel(p), mean(p.x(), p.y()));
    QCOMPARE(qAlpha(painted.pixel(dab + QPoint(10, 10))), 0);
    QCOMPARE(qAlpha(painted.pixel(dab + QPoint(11, 0))), 0);

    const QImage picture = w.context()->compose().toImage();
    QCOMPARE(picture.pixel(dab - QPoint(40, 40)), mean(dab.x(), dab.y()));
    // In the picture's far corner the dab has changed nothing.
    QCOMPARE(picture.pixel(QPoint(5, 5)), desktopPixel(45, 45));
}

void TestScreenshotWindow::mosaicFollowsTheSlider()
{
    OpenWindow w;
    selectRegion(w.get(), QRect(40, 40, 200, 160));
    chooseTool(w.get(), ScreenshotContext::Rectangle);
    // A red rectangle whose left edge covers x 59 to 61.
    drag(w.get(), QPoint(60, 60), QPoint(130, 130));
    chooseTool(w.get(), ScreenshotContext::Mosaic);
    QtPaletteWidget* palette = w.context()->palette();
    // The dab is centred on the rectangle's left edge, so it covers both red and plain desktop.
    press(w.get(), QPoint(61, 100));
    release(w.get(), QPoint(61, 100));
    auto* mosaic = qobject_cast<QtMosaicWidget*>(w.context()->layers()->last());
    QVERIFY(mosaic);
    // The rectangle drawn before is the one layer the mosaic has to take in along with the
    // desktop.
    QCOMPARE(mosaic->countLayersBelow(), 1);

    // Dabs stop at the selection's edge.
    mosaic->addPoint(QPoint(41, 100));
    QCOMPARE(qAlpha(mosaic->mosaicImage().pixel(39, 100)), 0);
    // The selection starts at x 40, so this is the first column a dab can paint; 39 above stays
    // transparent although the disc reaches it.
    QCOMPARE(qAlpha(mosaic->mosaicImage().pixel(40, 100)), 255);
    // Painting over the same pixels records nothing new.
    const int painted = mosaic->paintedCount();
    mosaic->addPoint(QPoint(41, 100));
    QCOMPARE(mosaic->paintedCount(), painted);

    // The slider re-pixelates what is already painted; the block over the
    // rectangle's edge mixes the drawing below with the desktop.
    palette->findChild<QSlider*>()->setValue(0);
    // Renders the widget at once, so the image is read after a paint with the new block size.
    mosaic->grab();
    QCOMPARE(mosaic->blockSize(), 4);
    // With block 4 this pixel shares x 60 to 63 with two red columns, 60 and 61, and two of
    // desktop. Blue comes to about (56 + 56 + 128 + 128) / 4 = 92, and red far above the desktop's
    // 63.
    const QRgb mixed = mosaic->mosaicImage().pixel(61, 100);
    QVERIFY2(qBlue(mixed) > 56 && qBlue(mixed) < 128 && qRed(mixed) > 63, qPrintable(QString::number(mixed, 16)));
    QCOMPARE(mosaic->mosaicImage().pixel(62, 100), mixed);
    // Clear of the rectangle, so a plain desktop mean: the block covers x 44 to 47 and y 100 to
    // 103, and 45.5 and 101.5 are cut down.
    QCOMPARE(mosaic->mosaicImage().pixel(45, 100), qRgb(45, 101, 128));
    QCOMPARE(mosaic->paintedCount(), painted);
}

void TestScreenshotWindow::textLandsInThePicture()
{
    OpenWindow w;
    selectRegion(w.get(), QRect(100, 100, 300, 200));
    chooseTool(w.get(), ScreenshotContext::Text);
    press(w.get(), QPoint(120, 120));
    release(w.get(), QPoint(120, 120));
    auto* box = qobject_cast<QtTextWidget*>(w.context()->layers()->value(0));
    QVERIFY(box);
    QCOMPARE(box->pos(), QPoint(120, 120));
    QCOMPARE(box->fontSize(), 12);
    // The room from the box to the selection's last column and row: 399 - 120 and 299 - 120. The
    // text therefore cannot grow out of the selection.
    QCOMPARE(box->maximumSize(), QSize(279, 179));
    QTest::keyClicks(box, QStringLiteral("Hello"));
    QCOMPARE(box->toPlainText(), QStringLiteral("Hello"));
    // The palette restyles the box being edited.
    w.context()->palette()->findChild<QToolButton*>(QStringLiteral("toolButton"))->click();
    QCOMPARE(box->textColor(), QColor(0, 0, 0));

    const QImage picture = w.context()->compose().toImage();
    // The box sits at (120, 120) in the window, so at (20, 20) in the picture.
    QVERIFY(annotatedPixels(picture.copy(QRect(20, 20, box->width(), box->height()))) > 10);
    // The editing outline stays out of the picture.
    QCOMPARE(annotatedPixels(picture.copy(QRect(20 + box->width() - 1, 20, 1, box->height()))), 0);
}

void TestScreenshotWindow::blankTextBoxesGoAway()
{
    OpenWindow w;
    selectRegion(w.get(), QRect(100, 100, 300, 200));
    chooseTool(w.get(), ScreenshotContext::Text);
    const auto click = [&](const QPoint& p) {
        press(w.get(), p);
        release(w.get(), p);
    };
    // Near the right edge the box is as narrow as the room left.
    click(QPoint(389, 150));
    QCOMPARE(w.context()->layers()->size(), 1);
    QPointer<QWidget> blank = w.context()->layers()->first();
    // 399 - 389, the distance to the selection's last column.
    QCOMPARE(blank->width(), 10);
    click(QPoint(200, 150));
    // The click that ends a blank box does not open another; the same click repeated below does.
    QVERIFY(w.context()->layers()->isEmpty());
    QTRY_VERIFY(!blank);
    click(QPoint(200, 150));
    QCOMPARE(w.context()->layers()->size(), 1);
    // Another tool ends the blank box too.
    chooseTool(w.get(), ScreenshotContext::Rectangle);
    QVERIFY(w.context()->layers()->isEmpty());
}

void TestScreenshotWindow::saveWritesAPngOrSaysItFailed()
{
    QTemporaryDir dir;
    OpenWindow w;
    selectRegion(w.get(), QRect(10, 20, 120, 80));
    QString offered;
    QString filter;
    // Given without a suffix; the file is looked for as shot.png below, so saving has to add it.
    QString answer = dir.filePath(QStringLiteral("shot"));
    // Captures by reference, so the test can read what was offered and change the answer between
    // clicks.
    setSaveFileChooser([&](QWidget*, const QString&, const QString& start, const QString& f) {
        offered = start;
        filter = f;
        return answer;
    });
    menuButton(w.get(), "toolButtonSave")->click();
    QVERIFY(offered.contains(QStringLiteral("/截图")));
    QCOMPARE(filter, QStringLiteral("PNG (*.png)"));
    QImageReader reader(dir.filePath(QStringLiteral("shot.png")));
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage saved = reader.read();
    QCOMPARE(saved.size(), QSize(120, 80));
    QCOMPARE(saved.pixel(0, 0), desktopPixel(10, 20));
    // The window stays open in its state.
    QVERIFY(w->isVisible());
    QCOMPARE(w.context()->currentStateId(), int(ScreenshotContext::MoveRect));
    QVERIFY(!w->findChild<QMessageBox*>());

    // The folder does not exist, so writing must fail.
    answer = dir.filePath(QStringLiteral("missing/folder/shot.png"));
    menuButton(w.get(), "toolButtonSave")->click();
    // Found right after the click, so the message must not block: a modal loop inside click()
    // would keep the test from getting here.
    auto* failure = w->findChild<QMessageBox*>(QStringLiteral("saveFailure"));
    QVERIFY(failure);
    QVERIFY(failure->text().contains(QStringLiteral("shot.png")));
    failure->close();

    // A cancelled dialog does nothing.
    answer.clear();
    menuButton(w.get(), "toolButtonSave")->click();
    QVERIFY(w->isVisible());
}

void TestScreenshotWindow::labelAndToolBarStayOnScreen()
{
    OpenWindow w;
    QCOMPARE(w->size(), screenSize());
    const int height = w->height();
    // Rows 5 to height - 11, which leaves 10 rows below and 5 above, too little for the label or
    // the tool bar.
    selectRegion(w.get(), QRect(100, 5, 400, height - 15));
    QCOMPARE(w->sizeLabel()->y(), 5);
    // No room below: above the selection, or at its top without room there.
    QCOMPARE(w->menus()->y(), 5);
    // The bar's right side is lined up with the selection's last column, 499.
    QCOMPARE(w->menus()->x(), 100 + 400 - 1 - w->menus()->width());

    // With no layers drawn, one undo drops the selection and the next region can be dragged
    // afresh.
    w.context()->undo();
    // Again only 10 rows are left below, but now 200 above: the label sits directly on the
    // selection and the bar above it with a gap of 6.
    selectRegion(w.get(), QRect(100, 200, 400, height - 210));
    QCOMPARE(w->sizeLabel()->y(), 200 - w->sizeLabel()->height());
    QCOMPARE(w->menus()->y(), 200 - w->menus()->height() - 6);
    w.context()->undo();
    selectRegion(w.get(), QRect(100, 200, 400, 100));
    // With room below, the bar goes 6 pixels under the selection's last row, 299.
    QCOMPARE(w->menus()->y(), 200 + 100 - 1 + 6);
}

void TestScreenshotWindow::backgroundAndSelectionLineUpAwayFromTheDesktopCorner()
{
    // Over several screens a window manager may keep the window to one of
    // them: it then starts away from the desktop picture's corner.
    OpenWindow w;
    // A window point now lies 100 further right and 50 further down on the desktop, and each check
    // below adds that offset.
    w->setGeometry(QRect(100, 50, 300, 200));
    selectRegion(w.get(), QRect(10, 10, 200, 150));
    const QImage shown = w->grab().toImage();
    QCOMPARE(shown.pixel(150, 100), desktopPixel(250, 150));
    // Outside the selection the window shows its background, which is addressed in desktop
    // coordinates: (5, 5) is (105, 55) there.
    QCOMPARE(shown.pixel(5, 5), w->background().toImage().pixel(105, 55));
    QCOMPARE(shown.pixel(299, 199), w->background().toImage().pixel(399, 249));
    const QImage picture = w.context()->compose().toImage();
    QCOMPARE(picture.size(), QSize(200, 150));
    // The selection's corner (10, 10) plus the window's (100, 50); the last pixel below is 199 and
    // 149 further on.
    QCOMPARE(picture.pixel(0, 0), desktopPixel(110, 60));
    QCOMPARE(picture.pixel(199, 149), desktopPixel(309, 209));
}

// Supplies main() with the application object the widgets need. The moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestScreenshotWindow)
#include "tst_screenshotwindow.moc"
