/*
 * Tests the small widgets: a tool tip with an arrow, an image thumbnail, a chip for an enclosed
 * file, a scroll area that reports the wheel, and an item row with an elided title. Most checks
 * compare exact geometry, so a change to a margin or button size in a widget has to be repeated
 * here. Text widths are measured with the widget's own font instead of being written down, which
 * keeps the tests independent of the fonts installed. Input is simulated by clicks and by events
 * sent directly, so its effects can be checked at once.
 */
#include "EnclosureWidget.h"
#include "HVAvatar.h"
#include "HVItemWidget.h"
#include "HVScrollArea.h"
#include "HVToolTip.h"
#include "ImgWidget.h"
#include "TestHome.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest>

class TestSmallWidgets : public QObject
{
    Q_OBJECT

private slots:
    void toolTipSizing_data();
    void toolTipSizing();
    void toolTipMaxWidthFloor();
    void toolTipPlacement_data();
    void toolTipPlacement();
    void toolTipPaintsItsArrowSide_data();
    void toolTipPaintsItsArrowSide();
    void imageWidgetVisibility();
    void imageWidgetScalesToLabelWidth();
    void imageWidgetSignals();
    void enclosureKeepsItsName();
    void scrollAreaReportsWheel();
    void itemRowFlagsAndTitle();

private:
    TestHome m_home;
};

// The extras split into 12 across and 8 down around the text, plus 6 for the arrow on the side it
// points to: 12 + 6 = 18 for left and right, 8 + 6 = 14 for top and bottom.
void TestSmallWidgets::toolTipSizing_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("extraWidth");
    QTest::addColumn<int>("extraHeight");

    QTest::newRow("arrow left") << 0 << 18 << 8;
    QTest::newRow("arrow top") << 1 << 12 << 14;
    QTest::newRow("arrow right") << 2 << 18 << 8;
    QTest::newRow("arrow bottom") << 3 << 12 << 14;
    QTest::newRow("unknown direction adds nothing") << 7 << 0 << 0;
}

void TestSmallWidgets::toolTipSizing()
{
    QFETCH(int, direction);
    QFETCH(int, extraWidth);
    QFETCH(int, extraHeight);

    HVToolTip tip(direction, QString());
    // family() returns the name that was asked for, so this holds even where the font is missing
    // and another one is substituted.
    QCOMPARE(tip.tipFont().family(), QStringLiteral("微软雅黑"));
    QCOMPARE(tip.tipFont().pixelSize(), 12);
    const QFontMetrics metrics(tip.tipFont());

    // A short text: one line as wide as the text.
    const QString shortText = QStringLiteral("删除");
    tip.setTipText(shortText);
    QCOMPARE(tip.size(), QSize(metrics.horizontalAdvance(shortText) + extraWidth, metrics.height() + extraHeight));
    // Equal limits mean the tip has a fixed size, which a layout or the user cannot stretch.
    QCOMPARE(tip.minimumSize(), tip.maximumSize());

    // A text between two and three times the maximum width: three lines.
    QString longText;
    // Stops at the first text wider than 600. The check after the loop makes sure that the last
    // piece did not push it past 900, where a fourth line would be needed.
    while (metrics.horizontalAdvance(longText) <= 2 * 300)
        longText += QStringLiteral("汽配 ");
    QVERIFY(metrics.horizontalAdvance(longText) <= 3 * 300);
    tip.setTipText(longText);
    QCOMPARE(tip.size(), QSize(300 + extraWidth, 3 * metrics.height() + extraHeight));

    // The direction can change afterwards; the size follows.
    tip.setDirection(1);
    // Direction 1 adds 12 and 14 whatever the row started with: 300 + 12 = 312. Extras of the old
    // direction must not remain.
    QCOMPARE(tip.size(), QSize(312, 3 * metrics.height() + 14));
}

void TestSmallWidgets::toolTipMaxWidthFloor()
{
    HVToolTip tip(1, QStringLiteral("x"));
    tip.setMaxWidth(50);
    // Widths below 100 are raised to 100, while 250 is taken as given.
    QCOMPARE(tip.maxWidth(), 100);
    tip.setMaxWidth(250);
    QCOMPARE(tip.maxWidth(), 250);

    QFont font(QStringLiteral("微软雅黑"));
    font.setPixelSize(20);
    tip.setTipFont(font);
    // A new font has to trigger a new measurement: one line of it plus the 14 for an arrow on top.
    QCOMPARE(tip.height(), QFontMetrics(font).height() + 14);
}

void TestSmallWidgets::toolTipPlacement_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QPoint>("arrowOnTip"); // in fractions of width and height: 0, 1 (half) or 2 (full)

    QTest::newRow("left") << 0 << QPoint(0, 1);
    QTest::newRow("top") << 1 << QPoint(1, 0);
    QTest::newRow("right") << 2 << QPoint(2, 1);
    QTest::newRow("bottom") << 3 << QPoint(1, 2);
}

// showAt takes the point the arrow touches, not the corner of the tip, so the window position plus
// the arrow's offset must give that point back.
void TestSmallWidgets::toolTipPlacement()
{
    QFETCH(int, direction);
    QFETCH(QPoint, arrowOnTip);

    HVToolTip tip(direction, QStringLiteral("最近联系人"));
    QVERIFY(tip.windowFlags() & Qt::Tool);
    QVERIFY(tip.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(tip.windowFlags() & Qt::WindowStaysOnTopHint);
    tip.showAt(100, 100);
    QVERIFY(tip.isVisible());
    // For the bottom arrow, (1, 2) becomes half the width and the full height, so the tip stands
    // above the point.
    const QPoint arrow(arrowOnTip.x() * tip.width() / 2, arrowOnTip.y() * tip.height() / 2);
    QCOMPARE(tip.pos() + arrow, QPoint(100, 100));

    HVToolTip odd(9, QStringLiteral("x"));
    odd.showAt(100, 100);
    // An unknown direction has no arrow to align, and the tip ends up at the origin whatever point
    // was passed.
    QCOMPARE(odd.pos(), QPoint(0, 0));
}

void TestSmallWidgets::toolTipPaintsItsArrowSide_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QPoint>("arrowTip"); // in halves of width and height
    QTest::addColumn<QPoint>("oppositeEdge");

    QTest::newRow("left") << 0 << QPoint(0, 1) << QPoint(2, 1);
    QTest::newRow("top") << 1 << QPoint(1, 0) << QPoint(1, 2);
    QTest::newRow("right") << 2 << QPoint(2, 1) << QPoint(0, 1);
    QTest::newRow("bottom") << 3 << QPoint(1, 2) << QPoint(1, 0);
}

void TestSmallWidgets::toolTipPaintsItsArrowSide()
{
    QFETCH(int, direction);
    QFETCH(QPoint, arrowTip);
    QFETCH(QPoint, oppositeEdge);

    HVToolTip tip(direction, QStringLiteral("这是一条提示"));
    // grab() renders the widget without showing it, so the test needs no exposed window.
    const QImage image = tip.grab().toImage();
    // Turns a position in halves into a pixel, moved inwards by the inset at either end. With a
    // width of 90, half 2 and inset 1 give 90 - 1 = 89, the last column; the clamp keeps other
    // values inside the image.
    const auto at = [&](QPoint halves, int inset) {
        const auto shift = [inset](int half) { return half == 0 ? inset : (half == 2 ? -inset : 0); };
        const int x = qBound(0, halves.x() * tip.width() / 2 + shift(halves.x()), tip.width() - 1);
        const int y = qBound(0, halves.y() * tip.height() / 2 + shift(halves.y()), tip.height() - 1);
        return image.pixelColor(x, y);
    };
    // Near the arrow's tip the side beside it stays clear; across, the
    // body reaches the edge.
    const QPoint corner(arrowTip.x() == 1 ? 0 : arrowTip.x(), arrowTip.y() == 1 ? 0 : arrowTip.y());
    QCOMPARE(at(corner, 1).alpha(), 0);
    QVERIFY(at(arrowTip, 2).alpha() > 100);
    QVERIFY(at(oppositeEdge, 1).alpha() > 100);
}

void TestSmallWidgets::imageWidgetVisibility()
{
    ImgWidget widget;
    QCOMPARE(widget.size(), QSize(68, 68));
    QVERIFY(widget.isHidden());
    // The label leaves 8 free at the top and right, and the close button of 16 lies over its upper
    // right corner.
    QCOMPARE(widget.imageLabel()->geometry(), QRect(0, 8, 60, 60));
    QCOMPARE(widget.closeButton()->geometry(), QRect(52, 0, 16, 16));

    widget.setImage(QString());
    QVERIFY(widget.isHidden());

    QVERIFY(m_home.writeFile(QStringLiteral("empty.png"), QByteArray()));
    widget.setImage(m_home.filePath(QStringLiteral("empty.png")));
    // A non-empty path shows the widget and is remembered even if no picture can be read from it;
    // only the empty path above leaves it hidden.
    QVERIFY(!widget.isHidden());
    QVERIFY(widget.imageLabel()->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(widget.imagePath(), m_home.filePath(QStringLiteral("empty.png")));

    widget.setSize(100, 50);
    QCOMPARE(widget.size(), QSize(68, 68));
    // setSize affects the label alone, less the 8 on each axis: 100 by 50 gives 92 by 42, while
    // the widget stays 68 by 68.
    QCOMPARE(widget.imageLabel()->geometry(), QRect(0, 8, 92, 42));
}

void TestSmallWidgets::imageWidgetScalesToLabelWidth()
{
    QImage image(120, 60, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    const QString path = m_home.filePath(QStringLiteral("wide.png"));
    QVERIFY(image.save(path));

    ImgWidget widget;
    widget.setImage(path);
    // 120 by 60 is halved to fit the width of 60, and the label's height shrinks from 60 to 30
    // along with it.
    QCOMPARE(widget.imageLabel()->size(), QSize(60, 30));
    const QImage shown = widget.imageLabel()->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(shown.size(), QSize(60, 30));
    QCOMPARE(shown.pixelColor(30, 15), QColor(Qt::magenta));
    QVERIFY(qAlpha(shown.pixel(0, 0)) < 255); // rounded corner
}

void TestSmallWidgets::imageWidgetSignals()
{
    ImgWidget widget;
    const QString path = m_home.filePath(QStringLiteral("x.png"));
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::gray);
    image.save(path);
    widget.setImage(path);
    QSignalSpy clicked(&widget, &ImgWidget::sgImgWidgetClicked);
    QSignalSpy closed(&widget, &ImgWidget::sgImgWidgetClose);

    QTest::mouseClick(widget.imageLabel(), Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toString(), path);
    // The slot is a second way to the same signal, next to the mouse click on the label.
    widget.onImgButtonClicked();
    QCOMPARE(clicked.count(), 2);

    bool hiddenFirst = false;
    // Records the state at the moment of the signal. Checking after the click could not tell
    // whether the widget was hidden before or after emitting.
    connect(&widget, &ImgWidget::sgImgWidgetClose, this, [&] { hiddenFirst = widget.isHidden(); });
    widget.closeButton()->click();
    QCOMPARE(closed.count(), 1);
    QVERIFY(hiddenFirst);
}

void TestSmallWidgets::enclosureKeepsItsName()
{
    EnclosureWidget chip;
    QCOMPARE(chip.size(), QSize(80, 80));
    QCOMPARE(chip.iconLabel()->geometry(), QRect(20, 10, 40, 40));
    QCOMPARE(chip.nameLabel()->geometry(), QRect(0, 50, 80, 24));
    QCOMPARE(chip.closeButton()->geometry(), QRect(50, 0, 20, 20));

    const QString name = QStringLiteral("二零二四年第三季度配件采购明细表.xlsx");
    chip.setEnclosure(QStringLiteral(":/Resources/friendpage/word.png"), name);
    QCOMPARE(chip.nameLabel()->toolTip(), name);
    // The name is too long for the label of 80, so a shortened text is shown and the tool tip
    // keeps the full one.
    QVERIFY(chip.nameLabel()->text() != name);
    QVERIFY(chip.nameLabel()->fontMetrics().horizontalAdvance(chip.nameLabel()->text()) <= 80);
    QCOMPARE(
        chip.iconLabel()->styleSheet(), QStringLiteral("QLabel{border-image:url(:/Resources/friendpage/word.png)}"));

    const QString shown = chip.nameLabel()->text();
    // Empty arguments change nothing: icon, text and tool tip stay as they were and are not
    // cleared.
    chip.setEnclosure(QString(), QString());
    QCOMPARE(chip.nameLabel()->text(), shown);
    QCOMPARE(chip.nameLabel()->toolTip(), name);
    QCOMPARE(
        chip.iconLabel()->styleSheet(), QStringLiteral("QLabel{border-image:url(:/Resources/friendpage/word.png)}"));

    QSignalSpy closed(&chip, &EnclosureWidget::sgCloseEnclosure);
    chip.closeButton()->click();
    QCOMPARE(closed.count(), 1);
}

void TestSmallWidgets::scrollAreaReportsWheel()
{
    HVScrollArea area;
    auto* content = new QWidget;
    content->setFixedSize(100, 1000);
    area.setWidget(content);
    area.resize(120, 100);
    area.show();
    QSignalSpy wheels(&area, &HVScrollArea::sgWheelEvent);
    // A delta of -120 is one notch down. It goes to the viewport, where a scroll area receives its
    // wheel input.
    QWheelEvent event(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(area.viewport(), &event);
    QCOMPARE(wheels.count(), 1);
    // The content is far higher than the area, so it can scroll. Reporting the wheel must not
    // swallow the event.
    QVERIFY(area.verticalScrollBar()->value() > 0);
}

void TestSmallWidgets::itemRowFlagsAndTitle()
{
    const QString title = QStringLiteral("上海某某汽车配件贸易有限公司第二分公司采购部");
    HVItemWidget row(2, QStringLiteral("1001"), title, 0);
    row.resize(260, 46);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    QCOMPARE(row.height(), 46);
    QCOMPARE(row.form().labelAvatar->kind(), 2);
    QCOMPARE(row.form().labelAvatar->ids(), QStringList { QStringLiteral("1001") });
    QCOMPARE(row.form().labelAvatar->size(), QSize(30, 30));
    QCOMPARE(row.form().labelAvatar->imageSize(), 30);
    QCOMPARE(row.form().labelAvatar->radius(), 2);
    // The three optional parts start hidden and take no width until they are switched on below.
    QVERIFY(row.form().checkButton->isHidden());
    QVERIFY(row.form().frameLabel->isHidden());
    QVERIFY(row.form().frameButton->isHidden());
    QCOMPARE(row.form().detailButton->toolTip(), title);
    // Not an alliance: the title ignores the mouse.
    QVERIFY(row.form().detailButton->testAttribute(Qt::WA_TransparentForMouseEvents));

    const QFontMetrics metrics(row.titleFont());
    QCOMPARE(row.width(), 260);
    // Of the 260, the avatar takes 30 and another 44 are reserved, which leaves 186 for the title.
    QCOMPARE(row.freeTitleWidth(), 260 - 30 - 44);
    const QString elided = row.form().detailButton->text();
    QVERIFY(elided != title);
    QVERIFY(metrics.horizontalAdvance(elided) <= 260 - 30 - 44);

    row.setCheckVisible(true);
    row.setLabelVisible(true);
    row.setButtonVisible(true);
    QVERIFY(!row.form().checkButton->isHidden());
    QVERIFY(!row.form().frameLabel->isHidden());
    // Each part shown costs its width plus a gap of 5: 186 - 21 - 45 - 25 = 95. The title has to
    // be shortened again whenever one of them appears.
    const int narrower = 260 - 30 - 44 - (16 + 5) - (40 + 5) - (20 + 5);
    QCOMPARE(row.freeTitleWidth(), narrower);
    QVERIFY(metrics.horizontalAdvance(row.form().detailButton->text()) <= narrower);
    QVERIFY(row.form().detailButton->text().size() < elided.size());

    // A short title is shown whole.
    HVItemWidget shortRow(1, QStringLiteral("5"), QStringLiteral("张三"), 0);
    shortRow.resize(260, 46);
    shortRow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shortRow));
    QCOMPARE(shortRow.form().detailButton->text(), QStringLiteral("张三"));

    QSignalSpy operations(&row, &HVItemWidget::sgItemOperator);
    // The delete button appears only while the pointer is over the row. Sending enter and leave by
    // hand keeps the test independent of the real mouse.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&row, &enter);
    QVERIFY(!row.form().delButton->isHidden());
    row.form().delButton->click();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&row, &leave);
    QVERIFY(row.form().delButton->isHidden());
    row.onSelectItem();
    // One operation from the delete click and one from onSelectItem, in that order; the second
    // signal argument tells them apart.
    QCOMPARE(operations.count(), 2);
    QCOMPARE(operations.at(0).at(1).value<HVItemWidgetOperator>(), HVItemDelete);
    QCOMPARE(operations.at(1).at(1).value<HVItemWidgetOperator>(), HVItemSelect);

    // Kind 3 is the alliance: its title accepts the mouse and shows a hand cursor. Both are set on
    // construction, as this row is never shown.
    HVItemWidget alliance(3, QStringLiteral("7"), QStringLiteral("联盟"), 0);
    QVERIFY(!alliance.form().detailButton->testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(alliance.form().detailButton->cursor().shape(), Qt::PointingHandCursor);
}

QTEST_MAIN(TestSmallWidgets)
#include "tst_smallwidgets.moc"
