/*
 * Checks three overlay widgets by building them, showing them where needed and reading geometry,
 * child order, markup and pixels back. The light box covers its parent with a tinted snapshot, the
 * bubble stacks an arrow above a rich-text label, and the frame lays borders round a content area.
 * Every case makes its own top-level widget, so no state passes between cases. Several wait for
 * exposure, because show() alone does not mean the window is on screen yet.
 */
#include "CExplainWhatthisWnd.h"
#include "CShadowFrame.h"
#include "QLightBoxWidget.h"

#include <QGridLayout>
#include <QLabel>
#include <QtTest>

class TestOverlays : public QObject
{
    Q_OBJECT

private slots:
    void lightBoxFollowsTheTopWidget();
    void lightBoxStaysAboveNewChildren();
    void lightBoxSnapshotOnlyWhileVisible();
    void lightBoxPaintsTintOverSnapshot();
    void explainBubble();
    void explainBubbleWithoutItems();
    void shadowFrameLayout();
};

void TestOverlays::lightBoxFollowsTheTopWidget()
{
    QWidget window;
    window.resize(400, 300);
    auto* panel = new QWidget(&window);
    auto* inner = new QWidget(panel);
    panel->setGeometry(10, 10, 200, 150);
    inner->setGeometry(5, 5, 50, 50);

    // With true the box climbs from inner past panel to the top-level window; with false it stays
    // a child of inner. The parent owns it either way.
    auto* followed = new QLightBoxWidget(inner, true);
    QCOMPARE(followed->parentWidget(), &window);
    auto* local = new QLightBoxWidget(inner, false);
    QCOMPARE(local->parentWidget(), inner);
    QVERIFY(followed->isHidden());
    QCOMPARE(followed->overlayColor(), QColor(192, 192, 192, 220));

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    followed->show();
    QCOMPARE(followed->geometry(), QRect(0, 0, 400, 300));
    // The snapshot is counted in device pixels: at a ratio of 2 it is 800 x 600 for this window.
    QCOMPARE(followed->snapshot().size(), QSize(400, 300) * window.devicePixelRatioF());
    local->show();
    QCOMPARE(local->size(), QSize(50, 50));
}

void TestOverlays::lightBoxStaysAboveNewChildren()
{
    QWidget covered;
    covered.resize(200, 100);
    auto* box = new QLightBoxWidget(&covered);
    covered.show();
    box->show();
    // A new child goes to the end of children() and on top of its siblings, so box has to raise
    // itself again to be last.
    auto* later = new QLabel(QStringLiteral("late"), &covered);
    later->show();
    QCOMPARE(covered.children().last(), box);
    QVERIFY(box->isVisible());
    QCOMPARE(covered.childAt(50, 50), box);
}

void TestOverlays::lightBoxSnapshotOnlyWhileVisible()
{
    QWidget covered;
    covered.resize(200, 100);
    auto* box = new QLightBoxWidget(&covered);
    covered.show();
    QVERIFY(QTest::qWaitForWindowExposed(&covered));
    // Resizing under a hidden box must not take a snapshot; show() then has to pick up the current
    // size, not the one from construction.
    covered.resize(300, 150);
    QTRY_COMPARE(covered.size(), QSize(300, 150));
    QVERIFY(box->snapshot().isNull());

    box->show();
    QCOMPARE(box->size(), QSize(300, 150));
    covered.resize(320, 160);
    QTRY_COMPARE(box->size(), QSize(320, 160));
    QCOMPARE(box->snapshot().size(), QSize(320, 160) * covered.devicePixelRatioF());
    QVERIFY(box->isVisible());
}

void TestOverlays::lightBoxPaintsTintOverSnapshot()
{
    QWidget covered;
    covered.resize(60, 40);
    covered.setAutoFillBackground(true);
    QPalette palette = covered.palette();
    palette.setColor(QPalette::Window, Qt::black);
    covered.setPalette(palette);
    auto* box = new QLightBoxWidget(&covered);
    box->setOverlayColor(QColor(255, 0, 0, 128));
    covered.show();
    QVERIFY(QTest::qWaitForWindowExposed(&covered));
    box->show();
    const QImage painted = box->grab().toImage();
    // Alpha 128 over black gives 255 * 128 / 255 = 128 red; the tolerance of 2 allows for rounding
    // in the blend.
    const QColor pixel = painted.pixelColor(30, 20);
    // Half-transparent red over black.
    QVERIFY(qAbs(pixel.red() - 128) <= 2);
    QCOMPARE(pixel.green(), 0);
    QCOMPARE(pixel.blue(), 0);
}

void TestOverlays::explainBubble()
{
    CExplainWhatthisWnd bubble;
    QVERIFY(bubble.testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(bubble.windowFlags() & Qt::ToolTip);
    // The labels do not exist until the first setExplainItems() call.
    QVERIFY(!bubble.bodyLabel());

    bubble.setExplainItems({ { QStringLiteral("询价"), QStringLiteral("向供应商询问价格") },
        { QStringLiteral("报价"), QStringLiteral("回复询价") } });
    QLabel* body = bubble.bodyLabel();
    QLabel* arrow = bubble.arrowLabel();
    QVERIFY(body && arrow);
    QVERIFY(body->text().startsWith(QStringLiteral("<html><head/><body><p><div style=\" font-size:14px;")));
    QVERIFY(body->text().contains(QStringLiteral("margin-top:2px;\">询价<div><div style=\" font-size:12px;\">"
                                                 "向供应商询问价格<div></p><p>")));
    // The body starts at y 9, right under the 9 pixel arrow, and one more pixel makes up the 10
    // added to the height. For a hint 100 wide the arrow sits at x 44.
    const QSize hint = body->sizeHint();
    QCOMPARE(body->geometry(), QRect(0, 9, hint.width(), hint.height()));
    QCOMPARE(arrow->geometry(), QRect((hint.width() - 12) / 2, 0, 12, 9));
    QCOMPARE(bubble.size(), QSize(hint.width(), hint.height() + 10));

    // A second call reuses the labels.
    bubble.setExplainItems({ { QStringLiteral("订单"), QStringLiteral("x") } });
    QCOMPARE(bubble.bodyLabel(), body);
    QVERIFY(!body->text().contains(QStringLiteral("询价")));
}

void TestOverlays::explainBubbleWithoutItems()
{
    CExplainWhatthisWnd bubble;
    // An empty list still creates both labels, so the size formula holds here too.
    bubble.setExplainItems({});
    QCOMPARE(bubble.bodyLabel()->text(), QStringLiteral("<html><head/><body></body></html>"));
    const QSize hint = bubble.bodyLabel()->sizeHint();
    QCOMPARE(bubble.size(), QSize(hint.width(), hint.height() + 10));
}

void TestOverlays::shadowFrameLayout()
{
    CShadowFrame frame;
    frame.resize(300, 200);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    auto* grid = qobject_cast<QGridLayout*>(frame.layout());
    QVERIFY(grid);
    QCOMPARE(grid->contentsMargins(), QMargins(0, 5, 0, 15));
    QCOMPARE(grid->spacing(), 0);

    // The borders are looked up by object name, so these four names must stay as the widget sets
    // them.
    const auto child = [&](const char* name) { return frame.findChild<QFrame*>(QLatin1String(name)); };
    QCOMPARE(child("frameLeft")->width(), 8);
    QCOMPARE(child("frameRight")->width(), 8);
    QCOMPARE(child("frameTop")->height(), 5);
    QCOMPARE(child("frameBottom")->height(), 11);
    // The content takes every extra pixel.
    QCOMPARE(frame.contentFrame()->geometry(), QRect(8, 5 + 5, 300 - 16, 200 - 5 - 15 - 5 - 11));
    // The left border runs the full 180 pixels between the margins, beside the top and bottom
    // borders, while the content is only 164 high.
    QCOMPARE(child("frameLeft")->geometry(), QRect(0, 5, 8, 200 - 20));
}

QTEST_MAIN(TestOverlays)
#include "tst_overlays.moc"
