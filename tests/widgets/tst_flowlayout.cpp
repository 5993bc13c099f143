/*
 * Checks where a wrapping layout puts its items and how it answers size queries, and that a scroll
 * area stacks its widgets from the top. Boxes with fixed size hints take the place of real
 * widgets, so the expected rectangles follow from arithmetic alone. The placement test calls
 * heightForWidth() and setGeometry() directly on a host that is not shown, so both must agree
 * without the help of an event loop.
 */
#include "CDynamicScrollAreaWidget.h"
#include "FlowLayout.h"

#include <QLabel>
#include <QtTest>

namespace {

// A widget whose size hint is exactly what the test asks for.
class Box : public QWidget
{
public:
    explicit Box(QSize hint, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_hint(hint)
    {
    }
    QSize sizeHint() const override { return m_hint; }
    // Under the default size policy, which permits shrinking, a widget item takes its minimum from
    // here and not from sizeHint().
    QSize minimumSizeHint() const override { return m_hint; }

private:
    QSize m_hint;
};

} // namespace

using Rects = QVector<QRect>;

class TestFlowLayout : public QObject
{
    Q_OBJECT

private slots:
    void placesItemsInRows_data();
    void placesItemsInRows();
    void emptyLayoutHasMarginHeight();
    void negativeGapsUseParentStyle();
    void sizeHintIsLargestItemPlusMargins();
    void itemAccessOutsideRangeIsNull();
    void scrollAreaKeepsWidgetsAtTop();
};

void TestFlowLayout::placesItemsInRows_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<Rects>("geometries");

    // Margin 5, gaps 10 and 4; three items 40x20, 60x30, 50x20.
    QTest::newRow("all in one row") << 200 << 40
                                    << Rects { QRect(5, 5, 40, 20), QRect(55, 5, 60, 30), QRect(125, 5, 50, 20) };
    // 5 + 40 + 10 + 60 + 10 + 50 + 5 = 180, so the last item still fits. One pixel less, in the
    // next row, sends it down to y = 5 + 30 + 4 = 39, below the tallest item of the first line.
    QTest::newRow("exact fit stays in the row")
        << 180 << 40 << Rects { QRect(5, 5, 40, 20), QRect(55, 5, 60, 30), QRect(125, 5, 50, 20) };
    QTest::newRow("last item wraps") << 179 << 64
                                     << Rects { QRect(5, 5, 40, 20), QRect(55, 5, 60, 30), QRect(5, 39, 50, 20) };
    QTest::newRow("two rows") << 120 << 64 << Rects { QRect(5, 5, 40, 20), QRect(55, 5, 60, 30), QRect(5, 39, 50, 20) };
    // An item wider than the space is placed at the start of a line and not shrunk. The lines
    // begin at 5, 5 + 20 + 4 = 29 and 29 + 30 + 4 = 63, and the height is 63 + 20 + 5 = 88.
    QTest::newRow("each item its own row")
        << 30 << 88 << Rects { QRect(5, 5, 40, 20), QRect(5, 29, 60, 30), QRect(5, 63, 50, 20) };
}

void TestFlowLayout::placesItemsInRows()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(Rects, geometries);

    QWidget host;
    auto* layout = new FlowLayout(&host, 5, 10, 4);
    QList<Box*> boxes { new Box({ 40, 20 }), new Box({ 60, 30 }), new Box({ 50, 20 }) };
    for (Box* box : boxes)
        layout->addWidget(box);

    QCOMPARE(layout->heightForWidth(width), height);
    layout->setGeometry(QRect(0, 0, width, height));
    for (int i = 0; i < boxes.size(); ++i)
        QCOMPARE(boxes.at(i)->geometry(), geometries.at(i));
}

void TestFlowLayout::emptyLayoutHasMarginHeight()
{
    FlowLayout layout(7, 3, 3);
    QVERIFY(layout.hasHeightForWidth());
    QCOMPARE(layout.expandingDirections(), Qt::Orientations());
    QCOMPARE(layout.heightForWidth(100), 14);
    QCOMPARE(layout.count(), 0);
}

void TestFlowLayout::negativeGapsUseParentStyle()
{
    QWidget host;
    auto* layout = new FlowLayout(&host, 0, -1, -1);
    QCOMPARE(layout->horizontalGap(), host.style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, &host));
    QCOMPARE(layout->verticalGap(), host.style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing, nullptr, &host));

    FlowLayout orphan(0, -1, -1);
    // With neither a parent widget nor a parent layout there is nothing to ask, and the -1 comes
    // back unchanged.
    QCOMPARE(orphan.horizontalGap(), -1);

    // Inside another layout the gaps are that layout's spacing.
    QWidget outerHost;
    auto* outer = new QVBoxLayout(&outerHost);
    outer->setSpacing(13);
    auto* inner = new FlowLayout(0, -1, -1);
    outer->addLayout(inner);
    QCOMPARE(inner->horizontalGap(), 13);
    QCOMPARE(inner->verticalGap(), 13);
}

void TestFlowLayout::sizeHintIsLargestItemPlusMargins()
{
    QWidget host;
    auto* layout = new FlowLayout(&host, 3, 2, 2);
    layout->addWidget(new Box({ 40, 25 }));
    layout->addWidget(new Box({ 70, 10 }));
    // Width and height come from different items: 70 + 3 + 3 = 76 and 25 + 3 + 3 = 31. The gaps do
    // not count.
    QCOMPARE(layout->minimumSize(), QSize(76, 31));
    QCOMPARE(layout->sizeHint(), QSize(76, 31));
}

void TestFlowLayout::itemAccessOutsideRangeIsNull()
{
    QWidget host;
    auto* layout = new FlowLayout(&host, 0, 0, 0);
    auto* box = new Box({ 10, 10 });
    layout->addWidget(box);
    QVERIFY(!layout->itemAt(-1));
    QVERIFY(!layout->itemAt(1));
    QVERIFY(!layout->takeAt(5));
    QLayoutItem* item = layout->takeAt(0);
    QVERIFY(item);
    QCOMPARE(item->widget(), box);
    QCOMPARE(layout->count(), 0);
    // takeAt() hands the item to the caller, who must delete it; the box itself remains a child of
    // host.
    delete item;
}

void TestFlowLayout::scrollAreaKeepsWidgetsAtTop()
{
    CDynamicScrollAreaWidget area;
    area.resize(200, 300);
    auto* first = new QLabel("first");
    first->setFixedHeight(20);
    auto* second = new QLabel("second");
    second->setFixedHeight(20);
    area.addWidget(first);
    area.addWidget(second);
    area.show();
    QVERIFY(area.widgetResizable());
    QTRY_COMPARE(first->y(), 0);
    // Spare height goes below the labels: the second one follows directly at y = 20, though the
    // area is 300 high.
    QCOMPARE(second->y(), 20);
}

QTEST_MAIN(TestFlowLayout)
#include "tst_flowlayout.moc"
