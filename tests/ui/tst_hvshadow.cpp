/*
 * Checks a window's drop shadow on two levels: the picture that MakeShadow computes, compared
 * pixel by pixel, and the separate shadow window that has to follow its owner's position, size and
 * visibility. The slots depend on their order, which QtTest takes from the declaration: Initialize
 * works once per process, so the test of the state before it comes first, and the window tests at
 * the end need it done. The picture tests call MakeShadow directly and need no window.
 */
#include "HVShadow.h"

#include <QWidget>
#include <QtTest>

namespace {

// Reaches the picture code, which the class keeps to itself.
class ShadowPeer : public HVShadow
{
public:
    using HVShadow::MakeShadow;
    using HVShadow::status;
};

// A constant answer keeps the check given to Initialize independent of the desktop the tests run
// on.
bool compositorAvailable()
{
    return true;
}

// Reads from left to right over a half-open range: from 0 to 11 gives the 11 columns 0..10.
QList<int> alphasOfRow(const QImage& image, int row, int from, int to)
{
    QList<int> out;
    for (int x = from; x < to; ++x)
        out << qAlpha(image.pixel(x, row));
    return out;
}

// The same for a column, from top to bottom.
QList<int> alphasOfColumn(const QImage& image, int column, int from, int to)
{
    QList<int> out;
    for (int y = from; y < to; ++y)
        out << qAlpha(image.pixel(column, y));
    return out;
}

} // namespace

class TestHVShadow : public QObject
{
    Q_OBJECT

private slots:
    void createDoesNothingBeforeInitialize();
    void initializeOnlyOnce();
    void dialogShadowPicture();
    void sharpShadowWithoutSolidCore();
    void shapedWindowFollowsItsMask();
    void negativeSizeStaysInsideThePicture();
    void settersRefuseOutOfRange();
    void shadowFollowsItsWindow();
    void shadowGoesWithItsWindow();
};

void TestHVShadow::createDoesNothingBeforeInitialize()
{
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setGeometry(100, 100, 200, 100);
    window.show();
    HVShadow shadow;
    // Without Initialize, Create makes no shadow window, so GetHWND stays null.
    shadow.Create(&window);
    QVERIFY(shadow.GetHWND() == nullptr);
    // The setters still store their values.
    QVERIFY(shadow.SetDarkness(80));
    QCOMPARE(int(shadow.darkness()), 80);
}

// Only the first call succeeds; later ones return false, with or without a function argument.
void TestHVShadow::initializeOnlyOnce()
{
    QVERIFY(HVShadow::Initialize(&compositorAvailable));
    QVERIFY(!HVShadow::Initialize(&compositorAvailable));
    QVERIFY(!HVShadow::Initialize());
}

void TestHVShadow::dialogShadowPicture()
{
    ShadowPeer shadow;
    // These defaults matter further down: sharpShadowWithoutSolidCore and shadowFollowsItsWindow
    // build on them without setting them.
    QCOMPARE(int(shadow.darkness()), 150);
    QCOMPARE(int(shadow.sharpness()), 5);
    QCOMPARE(int(shadow.size()), 0);
    QCOMPARE(int(shadow.xOffset()), 5);
    QCOMPARE(int(shadow.yOffset()), 5);
    QVERIFY(shadow.SetDarkness(50));
    QVERIFY(shadow.SetSharpness(20));
    QVERIFY(shadow.SetSize(11));
    QVERIFY(shadow.SetPosition(0, 2));

    // The picture is larger than the window by the shadow size on each side: 400 + 2 * 11 = 422
    // and 300 + 2 * 11 = 322.
    const QImage image = shadow.MakeShadow(QSize(400, 300));
    QCOMPARE(image.size(), QSize(422, 322));
    QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);

    // The window lies 11 pixels in from the left and 9 from the top.
    const int windowLeft = 11;
    // Shadow size minus offset gives the window's place in the picture: 11 - 0 = 11 across, 11 - 2
    // = 9 down.
    const int windowTop = 9;
    for (int y = windowTop; y < windowTop + 300; ++y) {
        for (int x = windowLeft; x < windowLeft + 400; ++x) {
            // QFAIL names the first wrong pixel, which a plain comparison would not.
            if (image.pixel(x, y) != 0)
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 under the window is not clear").arg(x).arg(y)));
        }
    }

    // Sharpness 20 spreads darkness 50 over 21 steps, cut to whole numbers. The outermost column
    // has step 1: 50 * 1 / 21 = 2.38, so 2; the column next to the window has step 11: 50 * 11 /
    // 21 = 26.19, so 26.
    const QList<int> side { 2, 4, 7, 9, 11, 14, 16, 19, 21, 23, 26 };
    const int middleRow = windowTop + 150;
    QCOMPARE(alphasOfRow(image, middleRow, 0, 11), side);
    QList<int> rightSide = alphasOfRow(image, middleRow, 411, 422);
    // Columns 411 to 421 run from the window outwards, so they are reversed to match the left
    // side.
    std::reverse(rightSide.begin(), rightSide.end());
    QCOMPARE(rightSide, side);

    const int middleColumn = 211;
    // The offset of 2 moves the shadow down, so 9 rows show above the window and 13 below it (322
    // - 309). The steps are the same: 9 gives 21, 13 gives 30.
    QCOMPARE(alphasOfColumn(image, middleColumn, 0, 9), QList<int>({ 2, 4, 7, 9, 11, 14, 16, 19, 21 }));
    QCOMPARE(
        alphasOfColumn(image, middleColumn, 309, 322), QList<int>({ 30, 28, 26, 23, 21, 19, 16, 14, 11, 9, 7, 4, 2 }));

    // The edges start at 2 in their middle, but the corners have to be fully clear.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(421, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(0, 321)), 0);
    QCOMPARE(qAlpha(image.pixel(421, 321)), 0);

    int highest = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            highest = std::max(highest, qAlpha(pixel));
            // Black: no colour in any pixel.
            QCOMPARE(pixel & 0xffffffu, 0u);
        }
    }
    // Step 13, just below the window, is the darkest visible one. The full darkness of 50 lies
    // underneath the window, where the picture is clear.
    QCOMPARE(highest, 30);
}

void TestHVShadow::sharpShadowWithoutSolidCore()
{
    // Size 0, sharpness 5, offset (5, 5): no solid core, the outline is
    // first shrunk by 5, and the shadow shows only right of and below the
    // window.
    ShadowPeer shadow;
    QVERIFY(shadow.SetColor(QColor(255, 0, 0)));
    const QImage image = shadow.MakeShadow(QSize(100, 100));
    QCOMPARE(image.size(), QSize(100, 100));
    // The offset puts the window over columns -5..94, so 95..99 show. Sharpness 5 gives 6 steps:
    // (1 - 1/6) * 150 = 125, then 100, 75 and 50.
    QCOMPARE(alphasOfRow(image, 50, 95, 100), QList<int>({ 125, 100, 75, 50, 24 }));
    QCOMPARE(alphasOfColumn(image, 50, 95, 100), QList<int>({ 125, 100, 75, 50, 24 }));
    QCOMPARE(image.pixel(50, 50), 0u);
    // The last pixel still under the window.
    QCOMPARE(image.pixel(94, 94), 0u);
    // (1 - 5/6) * 150 truncates to 24 in double precision.
    // Premultiplied red: red equals alpha for a full red colour.
    QCOMPARE(image.pixel(95, 50), qRgba(125, 0, 0, 125));
}

void TestHVShadow::shapedWindowFollowsItsMask()
{
    ShadowPeer shadow;
    shadow.SetSize(0);
    // Without a fall-off a pixel has either the full 200 or nothing.
    shadow.SetSharpness(0);
    shadow.SetPosition(0, 0);
    shadow.SetDarkness(200);
    // An L-shaped window: the top half is 20 wide, the bottom half 40.
    const QRegion shape = QRegion(0, 0, 20, 20) + QRegion(0, 20, 40, 20);
    const QImage image = shadow.MakeShadow(QSize(40, 40), shape);
    QCOMPARE(image.size(), QSize(40, 40));
    // Without size, sharpness or offset the shadow hides under the window
    // and shows where the window's shape is cut away: nowhere, here, as the
    // parts outside the shape are outside the shadow's own outline too.
    QCOMPARE(image.pixel(10, 10), 0u);
    QCOMPARE(image.pixel(30, 10), 0u);
    QCOMPARE(image.pixel(30, 30), 0u);

    shadow.SetPosition(5, 0);
    const QImage shifted = shadow.MakeShadow(QSize(40, 40), shape);
    // Shifted right by 5, shadow column c lies over window column c + 5: in
    // the top half columns 15..19 lie beside the narrow part of the window,
    // in the bottom half columns 35..39 beside the wide part.
    QCOMPARE(qAlpha(shifted.pixel(17, 10)), 200);
    // Column 10 lies over window column 15, still inside the narrow part. Column 22 is past the
    // shadow's own 20 columns there, and column 30 in the bottom half lies over window column 35,
    // inside the wide part.
    QCOMPARE(qAlpha(shifted.pixel(10, 10)), 0);
    QCOMPARE(qAlpha(shifted.pixel(22, 10)), 0);
    QCOMPARE(qAlpha(shifted.pixel(30, 30)), 0);
    QCOMPARE(qAlpha(shifted.pixel(37, 30)), 200);
}

void TestHVShadow::negativeSizeStaysInsideThePicture()
{
    ShadowPeer shadow;
    QVERIFY(shadow.SetSize(-5));
    QCOMPARE(int(shadow.size()), -5);
    const QImage image = shadow.MakeShadow(QSize(60, 40));
    // A negative size shrinks the picture: 60 - 2 * 5 = 50 and 40 - 2 * 5 = 30.
    QCOMPARE(image.size(), QSize(50, 30));
    QVERIFY(shadow.SetSize(-40));
    // 60 - 2 * 40 is below zero, so there is nothing to draw and the image is null, as it is for a
    // window without width.
    QVERIFY(shadow.MakeShadow(QSize(60, 40)).isNull());
    QVERIFY(shadow.MakeShadow(QSize(0, 40)).isNull());
}

void TestHVShadow::settersRefuseOutOfRange()
{
    HVShadow shadow;
    QVERIFY(shadow.SetSharpness(20));
    // A refused value returns false and the old one stays; 20 is the last sharpness accepted.
    QVERIFY(!shadow.SetSharpness(21));
    QCOMPARE(int(shadow.sharpness()), 20);
    QVERIFY(shadow.SetDarkness(255));
    QVERIFY(!shadow.SetDarkness(256));
    QCOMPARE(int(shadow.darkness()), 255);
    // One bad coordinate refuses the whole call: y is not set to 0 here, and x not in the next
    // line. Both keep the default 5.
    QVERIFY(!shadow.SetPosition(-21, 0));
    QVERIFY(!shadow.SetPosition(0, 21));
    QCOMPARE(int(shadow.xOffset()), 5);
    QCOMPARE(int(shadow.yOffset()), 5);
    QVERIFY(shadow.SetPosition(-20, 20));
    QCOMPARE(int(shadow.xOffset()), -20);
    // Accepted, but read back as 300 - 256 = 44.
    QVERIFY(shadow.SetSize(300));
    QCOMPARE(int(shadow.size()), 44);
    QVERIFY(shadow.SetImage(QString(), QRect(), QRect()));
}

void TestHVShadow::shadowFollowsItsWindow()
{
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setGeometry(100, 120, 200, 150);
    ShadowPeer shadow;
    shadow.Create(&window);
    QWidget* shadowWindow = shadow.GetHWND();
    QVERIFY(shadowWindow);
    // The status reads 1 as long as the window is not shown and 7 while its shadow is up.
    QCOMPARE(int(shadow.status()), 1);
    QVERIFY(!shadowWindow->isVisible());
    // The shadow must not take clicks, activation or focus from the windows around it, and it is a
    // top-level window so that it can reach beyond its owner.
    QVERIFY(shadowWindow->testAttribute(Qt::WA_TransparentForMouseEvents));
    QVERIFY(shadowWindow->testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(shadowWindow->testAttribute(Qt::WA_ShowWithoutActivating));
    QVERIFY(shadowWindow->windowFlags() & Qt::WindowTransparentForInput);
    QVERIFY(shadowWindow->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    QVERIFY(shadowWindow->isWindow());

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(shadowWindow->isVisible());
    QCOMPARE(int(shadow.status()), 7);
    // Read after showing, as the window system may have placed the window somewhere else than
    // asked. The shadow is moved by the default offset and, with size 0, is as large as the
    // window.
    const QPoint origin = window.frameGeometry().topLeft();
    QTRY_COMPARE(shadowWindow->geometry(), QRect(origin + QPoint(5, 5), QSize(200, 150)));

    shadow.SetSize(4);
    // Offset minus size gives 5 - 4 = 1, and each dimension grows by 2 * 4. SetSize has to act at
    // once, so there is no retry.
    QCOMPARE(shadowWindow->geometry(), QRect(origin + QPoint(1, 1), QSize(208, 158)));

    window.move(300, 200);
    QTRY_COMPARE(shadowWindow->pos(), window.frameGeometry().topLeft() + QPoint(1, 1));

    // Shrinking redraws at once.
    window.resize(150, 100);
    QTRY_COMPARE(shadowWindow->size(), QSize(158, 108));
    // Growing waits for the window's next paint.
    window.resize(180, 120);
    QTRY_COMPARE(shadowWindow->size(), QSize(188, 128));

    // A maximized window has no shadow; back at normal size the shadow returns.
    window.showMaximized();
    QTRY_VERIFY(!shadowWindow->isVisible());
    window.showNormal();
    QTRY_VERIFY(shadowWindow->isVisible());
    QCOMPARE(int(shadow.status()), 7);

    // Hiding keeps the shadow window, as the same pointer is used again after the next show.
    window.hide();
    QTRY_VERIFY(!shadowWindow->isVisible());
    QCOMPARE(int(shadow.status()), 1);
    window.show();
    QTRY_VERIFY(shadowWindow->isVisible());
}

void TestHVShadow::shadowGoesWithItsWindow()
{
    // QPointer turns null when its widget is destroyed, so the deletion can be seen without
    // touching freed memory.
    QPointer<QWidget> shadowWindow;
    {
        auto* window = new QWidget(nullptr, Qt::FramelessWindowHint);
        window->setGeometry(50, 50, 100, 80);
        HVShadow shadow;
        shadow.Create(window);
        shadowWindow = shadow.GetHWND();
        QVERIFY(shadowWindow);
        // The shadow object outlives its window here. The shadow window has to be gone right after
        // the delete, and GetHWND must not return the old pointer.
        delete window;
        QVERIFY(shadowWindow.isNull());
        QVERIFY(shadow.GetHWND() == nullptr);
    }
    // A shadow destroyed before its window leaves the window alone.
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setGeometry(50, 50, 100, 80);
    {
        HVShadow shadow;
        shadow.Create(&window);
        shadowWindow = shadow.GetHWND();
    }
    // Here the shadow window may take a turn of the event loop to go, hence the retry.
    QTRY_VERIFY(shadowWindow.isNull());
    // Showing and resizing sends events that the shadow followed before; the window has to work
    // without it.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(120, 90);
    QCOMPARE(window.size(), QSize(120, 90));
}

QTEST_MAIN(TestHVShadow)
#include "tst_hvshadow.moc"
