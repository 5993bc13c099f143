/*
 * Exercises the widgets and helper functions behind a screenshot tool without a real screen
 * capture or a real mouse. Mouse input is built by hand and sent straight to a widget, captures
 * are small painted images, and the window list comes from a fixed source, so the expected numbers
 * can be worked out by hand. Geometry cases are table-driven: a data function fills rows, and the
 * test of the same name runs once per row. The window list is state shared by the whole process,
 * so its test clears it and removes its source before it ends.
 */
#include "QtMagnifier.h"
#include "QtMosaicWidget.h"
#include "QtPaletteWidget.h"
#include "QtResizeByMouseExtender.h"
#include "QtTextWidget.h"
#include "ScreenshotCursors.h"
#include "TopLevelWindows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Delivers the move synchronously, so the caller can check the result on its next line. The
// position is given in widget coordinates and the global one is derived from it, which keeps the
// two in agreement for code that reads either. With no button held, QApplication passes a move on
// to a widget only if it has mouse tracking, so the hover steps depend on tracking being on.
void sendMove(QWidget* widget, const QPoint& local, Qt::MouseButtons buttons)
{
    QMouseEvent move(QEvent::MouseMove, local, widget->mapToGlobal(local), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

} // namespace

// QtTest runs the private slots in order of declaration. A slot ending in _data is not a test
// itself: it supplies the rows for the slot named without that ending, so the two must be renamed
// together.
class TestScreenshotParts : public QObject
{
    Q_OBJECT

private slots:
    void paletteStartsWithItsDefaults();
    void paletteModesShowTheirSections();
    void paletteColourAndSizeChanges();

    void extenderHitTest_data();
    void extenderHitTest();
    void extenderDrag_data();
    void extenderDrag();
    void extenderResizesItsWidget();
    void disabledExtenderLeavesTheCursor();

    void blockSizeFollowsTheBlur_data();
    void blockSizeFollowsTheBlur();
    void blockMeanCoversOnlyPixelsInside();

    void textBoxStyleAndFit();
    void cursorsHaveTheirHotSpots();

    void magnifierKeepsAwayFromTheEdges_data();
    void magnifierKeepsAwayFromTheEdges();
    void magnifierDrawsTheZoomAndTheColour();

    void windowListFindsTheTopmostMatch();
};

void TestScreenshotParts::paletteStartsWithItsDefaults()
{
    QtPaletteWidget palette;
    QCOMPARE(palette.currentColor(), QColor(251, 56, 56));
    QCOMPARE(palette.currentColor().alpha(), 255);
    QCOMPARE(palette.lineWidth(), 3);
    QCOMPARE(palette.mosaicRadius(), 9);
    QCOMPARE(palette.fontSize(), 12);
    QCOMPARE(palette.blurValue(), 50);
}

// Asks for isHidden() rather than isVisible() because the palette is not shown here: children of a
// hidden parent are never visible, while isHidden() still tells which sections were hidden
// explicitly.
void TestScreenshotParts::paletteModesShowTheirSections()
{
    QtPaletteWidget palette;
    struct Case
    {
        int mode;
        bool font, width, colour, blur;
    };
    // Columns are mode, font, width, colour, blur. Mode 0 offers width and colour, mode 1 swaps
    // width for font size, and mode 2 has width and blur but no colour.
    const Case cases[] = { { 0, false, true, true, false }, { 1, true, false, true, false },
        { 2, false, true, false, true } };
    for (const Case& c : cases) {
        palette.setToolMode(c.mode);
        QCOMPARE(!palette.fontSizeSection()->isHidden(), c.font);
        QCOMPARE(!palette.lineWidthSection()->isHidden(), c.width);
        QCOMPARE(!palette.colorSection()->isHidden(), c.colour);
        QCOMPARE(!palette.blurSection()->isHidden(), c.blur);
    }
    // Another number leaves the mosaic mode as it was.
    palette.setToolMode(7);
    QVERIFY(!palette.blurSection()->isHidden());
    QVERIFY(palette.colorSection()->isHidden());
}

// Follows one running signal count through the steps, so a step that emits once too often or too
// rarely also upsets the counts after it. The buttons are looked up by object name, which ties
// this test to those names.
void TestScreenshotParts::paletteColourAndSizeChanges()
{
    QtPaletteWidget palette;
    QSignalSpy changed(&palette, &QtPaletteWidget::sizeOrColorChanged);

    auto* swatch = palette.findChild<QToolButton*>(QStringLiteral("toolButton_14"));
    QVERIFY(swatch);
    swatch->click();
    swatch->click();
    // The second click picks the colour that is already current and still emits, so the signal
    // means a choice was made, not that the value differs.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(palette.currentColor(), QColor(56, 148, 228));

    // Setting the colour from code is silent: the count stays at 2.
    palette.setCurrentColor(QColor(12, 34, 56));
    QCOMPARE(palette.currentColor(), QColor(12, 34, 56));
    QCOMPARE(changed.count(), 2);

    // 13 is not accepted: the size stays at 12 and nothing is emitted. 18 is accepted and, unlike
    // the colour setter, does emit.
    palette.setFontSize(13);
    QCOMPARE(palette.fontSize(), 12);
    QCOMPARE(changed.count(), 2);
    palette.setFontSize(18);
    QCOMPARE(palette.fontSize(), 18);
    QCOMPARE(changed.count(), 3);

    auto* five = palette.findChild<QPushButton*>(QStringLiteral("pushButtonLine5"));
    auto* three = palette.findChild<QPushButton*>(QStringLiteral("pushButtonLine3"));
    five->click();
    // The width buttons exclude one another. Although two buttons change state here, the count
    // rises by just one.
    QVERIFY(!three->isChecked());
    QCOMPARE(palette.lineWidth(), 5);
    // The mosaic radius is three times the line width in both checked cases: 3 gives 9, 5 gives
    // 15.
    QCOMPARE(palette.mosaicRadius(), 15);
    QCOMPARE(changed.count(), 4);

    palette.findChild<QSlider*>()->setValue(99);
    QCOMPARE(palette.blurValue(), 99);
    QCOMPARE(changed.count(), 5);
}

// The zone travels as an int, a type the column can hold without registering the enum with Qt's
// meta type system.
void TestScreenshotParts::extenderHitTest_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("zone");
    using Z = QtResizeByMouseExtender;
    // The rectangle starts at (100, 100) and is 200 x 100, so its last pixels are x = 299 and y =
    // 199. The bands are five pixels deep and lie inside it: x from 100 to 104 is left and 295 to
    // 299 is right, which is why 105 and 294 give None.
    QTest::newRow("left band") << QPoint(102, 150) << int(Z::Left);
    QTest::newRow("inside") << QPoint(105, 150) << int(Z::None);
    QTest::newRow("bottom-right corner") << QPoint(299, 199) << int(Z::BottomRight);
    // Only x decides here: the point is 80 pixels above the rectangle and still counts as left.
    QTest::newRow("level with the left band, above") << QPoint(102, 20) << int(Z::Left);
    QTest::newRow("top-left corner") << QPoint(100, 100) << int(Z::TopLeft);
    QTest::newRow("top-right corner") << QPoint(297, 103) << int(Z::TopRight);
    QTest::newRow("bottom-left corner") << QPoint(104, 195) << int(Z::BottomLeft);
    QTest::newRow("right band") << QPoint(295, 150) << int(Z::Right);
    QTest::newRow("top band") << QPoint(200, 104) << int(Z::Top);
    QTest::newRow("bottom band") << QPoint(200, 196) << int(Z::Bottom);
    QTest::newRow("just inside the right band") << QPoint(294, 150) << int(Z::None);
}

void TestScreenshotParts::extenderHitTest()
{
    QFETCH(QPoint, point);
    QFETCH(int, zone);
    QWidget widget;
    widget.resize(800, 600);
    // The extender works on this shared rectangle instead of the widget's geometry. hitTest()
    // takes global positions, hence the mapping of the point below.
    auto rect = std::make_shared<QRect>(100, 100, 200, 100);
    QtResizeByMouseExtender extender(&widget, rect);
    QCOMPARE(int(extender.hitTest(widget.mapToGlobal(point), false)), zone);
}

// The dragged edge goes to the cursor itself, not by the distance moved. In the top-left row the
// grab is at 101, one pixel inside, yet the left edge lands on exactly 50, and the width becomes
// 250 because the right edge stays at 299.
void TestScreenshotParts::extenderDrag_data()
{
    QTest::addColumn<QPoint>("grab");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QRect>("expected");
    // On the right and bottom the new size is the cursor minus the origin: 400 - 100 = 300 here,
    // and 260 - 100 = 160 for the bottom edge.
    QTest::newRow("right edge out") << QPoint(299, 150) << QPoint(400, 150) << QRect(100, 100, 300, 100);
    QTest::newRow("left edge in") << QPoint(100, 150) << QPoint(150, 150) << QRect(150, 100, 150, 100);
    // Following the cursor would leave a width of 10, from 290 to 299. The step is refused as a
    // whole, not clamped to the smallest width, so the rectangle keeps its old left edge and
    // width.
    QTest::newRow("left edge past the minimum") << QPoint(100, 150) << QPoint(290, 150) << QRect(100, 100, 200, 100);
    QTest::newRow("bottom edge") << QPoint(200, 199) << QPoint(200, 260) << QRect(100, 100, 200, 160);
    QTest::newRow("top-left corner") << QPoint(101, 101) << QPoint(50, 60) << QRect(50, 60, 250, 140);
    // The width is at its limit; the height still follows.
    QTest::newRow("corner, one side held") << QPoint(101, 101) << QPoint(295, 70) << QRect(100, 70, 200, 130);
}

void TestScreenshotParts::extenderDrag()
{
    QFETCH(QPoint, grab);
    QFETCH(QPoint, to);
    QFETCH(QRect, expected);
    QWidget widget;
    widget.resize(800, 600);
    auto rect = std::make_shared<QRect>(100, 100, 200, 100);
    QtResizeByMouseExtender extender(&widget, rect);
    QSignalSpy resized(&extender, &QtResizeByMouseExtender::resized);
    // The hover move has to come first: it selects the zone, and the move with the button held
    // then drags whatever zone is selected.
    sendMove(&widget, grab, Qt::NoButton);
    QVERIFY(extender.zone() != QtResizeByMouseExtender::None);
    sendMove(&widget, to, Qt::LeftButton);
    QCOMPARE(*rect, expected);
    // One signal per dragging move, even in the row where the rectangle ends up unchanged.
    QCOMPARE(resized.count(), 1);
}

void TestScreenshotParts::extenderResizesItsWidget()
{
    QWidget widget;
    widget.setMinimumSize(100, 80);
    widget.setGeometry(200, 150, 300, 200);
    // Without a rectangle the extender acts on the widget's own geometry, so the corner is the
    // widget's last pixel, (299, 199).
    QtResizeByMouseExtender extender(&widget);
    const QPoint corner = widget.mapToGlobal(QPoint(299, 199));
    QCOMPARE(extender.hitTest(corner, true), QtResizeByMouseExtender::BottomRight);
    QCOMPARE(widget.cursor().shape(), Qt::SizeFDiagCursor);

    // A drag that starts inside is not taken and is not turned into one later.
    sendMove(&widget, QPoint(150, 100), Qt::NoButton);
    QCOMPARE(extender.zone(), QtResizeByMouseExtender::None);
    QCOMPARE(widget.cursor().shape(), Qt::ArrowCursor);
    // This point is in the bottom-right corner, where a hover would select a zone. With the button
    // already down the zone stays None, so the size must not change.
    QMouseEvent drag(QEvent::MouseMove, QPoint(299, 199), widget.mapToGlobal(QPoint(299, 199)), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &drag);
    QCOMPARE(extender.zone(), QtResizeByMouseExtender::None);
    QCOMPARE(widget.size(), QSize(300, 200));
}

void TestScreenshotParts::disabledExtenderLeavesTheCursor()
{
    QWidget widget;
    widget.resize(400, 300);
    // The cursor is set before the extender exists, so it is the widget's own and the one to be
    // given back at the end.
    widget.setCursor(Qt::IBeamCursor);
    QtResizeByMouseExtender extender(&widget);
    extender.setEnabled(false);
    sendMove(&widget, QPoint(1, 150), Qt::NoButton);
    QCOMPARE(widget.cursor().shape(), Qt::IBeamCursor);
    extender.setEnabled(true);
    sendMove(&widget, QPoint(1, 150), Qt::NoButton);
    QCOMPARE(widget.cursor().shape(), Qt::SizeHorCursor);
    // Leaving the band gives the widget's own cursor back.
    sendMove(&widget, QPoint(100, 150), Qt::NoButton);
    QCOMPARE(widget.cursor().shape(), Qt::IBeamCursor);
}

void TestScreenshotParts::blockSizeFollowsTheBlur_data()
{
    QTest::addColumn<int>("blur");
    QTest::addColumn<int>("block");
    // The block grows from 4 to 20 pixels over the blur range 0 to 99, with 12, the midpoint, at
    // 50.
    QTest::newRow("0") << 0 << 4;
    QTest::newRow("50") << 50 << 12;
    QTest::newRow("99") << 99 << 20;
}

void TestScreenshotParts::blockSizeFollowsTheBlur()
{
    QFETCH(int, blur);
    QFETCH(int, block);
    QCOMPARE(mosaicBlockSize(blur), block);
}

void TestScreenshotParts::blockMeanCoversOnlyPixelsInside()
{
    // Red depends on x alone and green on y alone, so a mean shows which columns and rows were
    // counted. The first block has reds 0 and 20, mean 10, and greens 0 and 40, mean 20. Its first
    // column is fully transparent but keeps its colour, since this format is not premultiplied.
    QImage image(10, 6, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 20, y * 40, 7, x == 0 ? 0 : 255));
    }
    // Alpha does not count; a block at the edge averages what is inside.
    QCOMPARE(averageBlockColor(image, QRect(0, 0, 2, 2)), qRgba(10, 20, 7, 255));
    // Only columns 8, 9 and rows 4, 5 exist: (160 + 180) / 2 = 170 and (160 + 200) / 2 = 180.
    // Dividing by the full 16 pixels would give far darker values.
    QCOMPARE(averageBlockColor(image, QRect(8, 4, 4, 4)), qRgba(170, 180, 7, 255));
    // No pixel lies inside, so there is nothing to divide by; the answer is opaque black.
    QCOMPARE(averageBlockColor(image, QRect(20, 20, 4, 4)), qRgba(0, 0, 0, 255));
}

void TestScreenshotParts::textBoxStyleAndFit()
{
    QWidget window;
    window.resize(400, 300);
    auto* box = new QtTextWidget(&window);
    box->setMinimumSize(0, 0);
    box->setMaximumSize(60, 80);
    window.show();
    box->setTextStyle(14, QColor(255, 0, 0));
    QCOMPARE(box->styleSheet(),
        QStringLiteral("QTextEdit{ border:none;background-color:transparent;font: 14pt \"微软雅黑\";"
                       "color: rgb(255,0,0); }"));
    QCOMPARE(box->fontSize(), 14);
    QCOMPARE(box->textColor(), QColor(255, 0, 0));

    // An empty box is 5 pixels larger than its empty document...
    const auto ideal = [box] {
        // adjustSize() lays the document out again at a width of its own choosing, so this
        // measurement changes the document it measures.
        box->document()->adjustSize();
        return box->document()->size();
    };
    const QSizeF empty = ideal();
    QCOMPARE(box->size(), QSize(int(empty.width() + 5), int(empty.height() + 5)));
    // ...but never smaller than its minimum.
    box->setMinimumSize(25, 40);
    // Called directly because the text has not changed; the new minimum must enter into a fresh
    // fit.
    box->onTextChanged();
    QCOMPARE(box->size(), QSize(qMax(25, int(empty.width() + 5)), qMax(40, int(empty.height() + 5))));

    // Typing past the room does not wrap: the box stops at its maximum width.
    box->setPlainText(QStringLiteral("a line much longer than sixty pixels"));
    QCOMPARE(box->width(), 60);
    QCOMPARE(box->document()->blockCount(), 1);
    // Checked before ideal() runs again, since its new layout could change the number of lines.
    QCOMPARE(box->document()->lineCount(), 1);
    QCOMPARE(box->height(), qMax(40, int(ideal().height() + 5)));
}

void TestScreenshotParts::cursorsHaveTheirHotSpots()
{
    const QCursor circle = circleCursor(6);
    QCOMPARE(circle.pixmap().size(), QSize(14, 14));
    QCOMPARE(circle.hotSpot(), QPoint(6, 6));
    // Equal cache keys mean the same pixmap data, so a second request for a radius reuses the
    // first drawing; one painted anew would have another key even with identical pixels.
    QCOMPARE(circleCursor(6).pixmap().cacheKey(), circle.pixmap().cacheKey());
    // The side is twice the radius plus 2: 14 for 6, 20 for 9.
    QCOMPARE(circleCursor(9).pixmap().size(), QSize(20, 20));

    QCOMPARE(crosshairCursor().pixmap().size(), QSize(18, 18));
    QCOMPARE(crosshairCursor().hotSpot(), QPoint(8, 8));
    QCOMPARE(defaultScreenshotCursor().pixmap().size(), QSize(29, 45));
    QCOMPARE(defaultScreenshotCursor().hotSpot(), QPoint(15, 23));
}

void TestScreenshotParts::magnifierKeepsAwayFromTheEdges_data()
{
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<QPoint>("expected");
    // With room, the 122 x 122 view sits 4 right of and 26 below the cursor. Where it would not
    // fit it flips to the other side with the same gap: 1870 - 4 - 122 = 1744 and 1000 - 26 - 122
    // = 852. Each axis flips on its own, and the corner row flips both.
    QTest::newRow("room everywhere") << QPoint(100, 100) << QPoint(104, 126);
    QTest::newRow("near the right edge") << QPoint(1870, 100) << QPoint(1744, 126);
    QTest::newRow("near the bottom") << QPoint(100, 1000) << QPoint(104, 852);
    QTest::newRow("bottom-right corner") << QPoint(1919, 1079) << QPoint(1793, 931);
}

void TestScreenshotParts::magnifierKeepsAwayFromTheEdges()
{
    QFETCH(QPoint, cursor);
    QFETCH(QPoint, expected);
    QWidget parent;
    parent.resize(1920, 1080);
    auto capture = std::make_shared<QPixmap>(1920, 1080);
    auto* magnifier = new QtMagnifier(capture, &parent);
    QCOMPARE(magnifier->size(), QSize(122, 122));
    QVERIFY(magnifier->isHidden());
    magnifier->moveToCursor(cursor);
    QCOMPARE(magnifier->pos(), expected);
}

// Around the cursor, 30 x 22 pixels of the capture fill the 122 x 90 view;
// below it the colour of the cursor's pixel, red first.
void TestScreenshotParts::magnifierDrawsTheZoomAndTheColour()
{
    QWidget parent;
    parent.resize(400, 300);
    QImage desktop(parent.size(), QImage::Format_RGB32);
    desktop.fill(QColor(255, 0, 0));
    for (int y = 0; y < desktop.height(); ++y) {
        for (int x = 100; x < desktop.width(); ++x)
            desktop.setPixel(x, y, qRgb(0, 0, 255));
    }
    desktop.setPixel(105, 95, qRgb(0, 255, 0));
    // Three different channel values, so that swapped red and blue give another text.
    desktop.setPixel(100, 100, qRgb(10, 100, 200));
    auto capture = std::make_shared<QPixmap>(QPixmap::fromImage(desktop));
    auto* magnifier = new QtMagnifier(capture, &parent);
    parent.show();
    magnifier->show();
    magnifier->moveToCursor(QPoint(100, 100));
    const QImage drawn = magnifier->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);

    // The source starts at (85, 89), about four view pixels to one.
    QCOMPARE(QColor(drawn.pixel(20, 70)), QColor(255, 0, 0));
    QCOMPARE(QColor(drawn.pixel(100, 70)), QColor(0, 0, 255));
    // The green pixel (105, 95) is 20 columns and 6 rows into the source. At 122 / 30 and 90 / 22
    // view pixels per source pixel it covers about x 81 to 85 and y 25 to 28, so (83, 26) hits it,
    // while 7 pixels lower or to the left is blue again. The sample points assume a device pixel
    // ratio of 1.
    QCOMPARE(QColor(drawn.pixel(83, 26)), QColor(0, 255, 0));
    QCOMPARE(QColor(drawn.pixel(83, 33)), QColor(0, 0, 255));
    QCOMPARE(QColor(drawn.pixel(76, 26)), QColor(0, 0, 255));

    // The colour line as the text alone would be drawn there.
    const QRect line(1, 107, drawn.width() - 2, 14);
    // Paints over the colour line in a copy of the grab and writes the given text there, so both
    // sides of the comparison use the same font engine. The fill colour is taken at x = 3, left of
    // where the text begins at x = 6.
    const auto written = [&](const QString& text) {
        QImage image = drawn;
        // Points to pixels as on the widget's screen.
        const QScreen* screen = magnifier->screen();
        // A font size in points turns into pixels through the image's resolution, so it must match
        // the screen's or the glyphs differ in size. Dots per inch become dots per metre: 96 /
        // 0.0254 is about 3780.
        image.setDotsPerMeterX(qRound(screen->logicalDotsPerInchX() / 0.0254));
        image.setDotsPerMeterY(qRound(screen->logicalDotsPerInchY() / 0.0254));
        QPainter painter(&image);
        painter.fillRect(line, drawn.pixelColor(3, 110));
        painter.setClipRect(line);
        painter.setPen(Qt::white);
        painter.setFont(QFont(QStringLiteral("微软雅黑")));
        painter.drawText(6, 90 + 27, text);
        painter.end();
        return image.copy(line);
    };
    const QImage shown = drawn.copy(line);
    // The two wrong texts show that the comparison can tell texts apart; without them, a line
    // where no text was drawn on either side would pass too.
    QVERIFY(shown != written(QStringLiteral("RGB:(0,0,0)")));
    QVERIFY(shown != written(QStringLiteral("RGB:(200,100,10)")));
    QVERIFY(shown == written(QStringLiteral("RGB:(10,100,200)")));
}

void TestScreenshotParts::windowListFindsTheTopmostMatch()
{
    // Entries run from topmost to lowest. Windows 1 and 3 overlap, so a point in both must give
    // window 1.
    setTopLevelWindowSource([] {
        return QVector<TopLevelWindowEntry> { { 1, QRect(100, 100, 200, 150), 1 }, { 2, QRect(0, 0, 0, 40), 1 },
            { 3, QRect(50, 50, 400, 400), 1 } };
    });
    refreshTopLevelWindows();
    // The empty window is not listed.
    QCOMPARE(topLevelWindows().size(), 2);
    QRect found;
    QVERIFY(topLevelWindowRectAt(150, 150, &found));
    QCOMPARE(found, QRect(100, 100, 200, 150));
    // The right and bottom edges lie outside.
    QCOMPARE(findTopLevelWindowRect(300, 150, false), QRect(50, 50, 400, 400));
    QCOMPARE(findTopLevelWindowRect(150, 250, false), QRect(50, 50, 400, 400));
    QCOMPARE(findTopLevelWindowRect(460, 460, false), QRect(0, 0, 0, 0));
    QCOMPARE(windowAtPoint(60, 60), quintptr(3));
    QCOMPARE(findTopLevelWindowRect(150, 150, true), QRect(100, 100, 200, 150));

    // Deeper entries after their parent win over it.
    clearTopLevelWindows();
    addTopLevelWindow(1, QRect(0, 0, 500, 500), 1);
    addTopLevelWindow(2, QRect(10, 10, 100, 100), 2);
    // All three contain (20, 20). The deeper entry 2 beats its parent 1, but 3, back at depth 1,
    // is a window further behind and must not replace it.
    addTopLevelWindow(3, QRect(0, 0, 500, 500), 1);
    QVERIFY(topLevelWindowRectAt(20, 20, &found));
    QCOMPARE(found, QRect(10, 10, 100, 100));
    // The source and the list outlive this test, so both are reset; the lookup in the empty list
    // then has to fail.
    setTopLevelWindowSource(nullptr);
    clearTopLevelWindows();
    QVERIFY(!topLevelWindowRectAt(20, 20, &found));
}

// Supplies main() with a QApplication, which the widgets, pixmaps and cursors need. The class is
// declared in a source file, so its moc output has to be included after it.
QTEST_MAIN(TestScreenshotParts)
#include "tst_screenshotparts.moc"
