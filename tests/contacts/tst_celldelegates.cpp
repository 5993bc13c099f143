// Button delegates in table cells: where the buttons lie, how a click is
// reported, the hand cursor, and hover and pressed looks as painted.
#include "CAddChatMemberModel.h"
#include "CAddItemDelegate.h"
#include "CAddOtherItemDelegate.h"
#include "CAddnewfriendModel.h"
#include "CAddressOperationDelegate.h"
#include "CCarSeriesDelegate.h"
#include "CChangeOperationTxtDelegate.h"
#include "CCheckItemDelegate.h"
#include "CChooseFriendModel.h"
#include "CChooseObjecterModel.h"
#include "CDelItemDelegate.h"
#include "CEditCarSeriesModel.h"
#include "CFriendDataBaseModel.h"
#include "COperationOtherDelegate.h"
#include "CRadioTextItemDelegate.h"
#include "CReceiveraddressModel.h"
#include "CSetAllicnceManagerModel.h"
#include "CSortFilterProxyModel.h"
#include "CStaffNickDelegate.h"
#include "CSystemInfoModel.h"
#include "CSystemInfoRichTextDelegate.h"
#include "CTableView.h"
#include "CTagManagerModel.h"
#include "CUserSimpleInfoDelegate.h"
#include "CellImage.h"
#include "TestHome.h"

#include "WidgetHelper.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

namespace {

// Rows settle over a few repaints; generous for a loaded machine.
constexpr int kWait = 20000;

// A small model whose rows can be told apart by text. Role UserRole + 1 gives the row's first cell
// whichever column is asked, so a test can read "row 2" back after a removal and know which row is
// left.
class Rows : public CFriendDataBaseModel
{
public:
    // Row numbers are fixed into the texts when the model is built: 3 gives "row 0" to "row 2",
    // and 0 leaves the model empty. After a removal a text no longer matches the row's position,
    // which is what the removal test relies on.
    explicit Rows(int rows)
    {
        m_headers = QStringList { QStringLiteral("全删"), QStringLiteral("名称") };
        for (int row = 0; row < rows; ++row)
            appendRowData({ QStringLiteral("row %1").arg(row) });
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The index is checked before cell() is called with its row, so an index that isOwnIndex
        // rejects goes on to the base class, as does every other role.
        if (isOwnIndex(index) && role == Qt::UserRole + 1)
            return cell(index.row(), 0);
        return CFriendDataBaseModel::data(index, role);
    }
};

// Two buttons over the same area of the cell.
class Overlapping : public CStyledItemDelegate
{
public:
    using CStyledItemDelegate::CStyledItemDelegate;
    // The button areas are set while painting, so they hold only after the cell has been painted
    // once. In a 120-pixel cell the first button covers x 10 to 79 and the second 30 to 109, so
    // they share 30 to 79.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        CStyledItemDelegate::paint(painter, option, index);
        // Bound by reference, so the rects land in the delegate's own record and not in a copy.
        // Entries 0 and 1 are used without a size check; the test meets this by setting two texts
        // before the view is first painted.
        QVector<QStyleOptionButton>& buttons = cellButtons(index);
        buttons[0].rect = option.rect.adjusted(10, 10, -40, -10);
        buttons[1].rect = option.rect.adjusted(30, 10, -10, -10);
    }
    void setTexts(const QStringList& texts) { m_buttonTexts = texts; }
};

// Sends the move synchronously, so whatever the view and delegate do about it is finished on
// return. The real pointer stays where it is. Without buttons it is a hover; a drag passes the
// held button, which goes into the event's buttons while its button stays NoButton, as Qt has it
// for moves.
void moveTo(QWidget* viewport, const QPoint& pos, Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent event(QEvent::MouseMove, pos, viewport->mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

// Pixels of the delete icon's hover colour inside rect.
int reddish(const QImage& image, const QRect& rect)
{
    // The limits leave out white and greys, whose green and blue are as high as their red: (230,
    // 60, 60) counts, (255, 255, 255) does not. The exact shade is left open because smoothed icon
    // edges blend with the background.
    int count = 0;
    // QRect's bottom() and right() are the last pixels inside, hence <=. A null rect has them at
    // -1, so both loops are skipped and the count is 0. The rect must lie within the image, or
    // pixelColor gets invalid positions.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 140 && c.blue() < 140)
                ++count;
        }
    }
    return count;
}

// Measures with the last argument fixed at 16, so a test can work out the expected height from the
// font in use instead of a number that differs between machines. The text is a non-const
// reference, so callers pass a variable of their own.
QSize GetWrapTextSizeForTest(int width, QString& text, const QFont& font)
{
    return GetWrapTextSize(width, text, font, 16);
}

// The point is in image pixels while the tests pass view coordinates, so the two agree at a device
// pixel ratio of 1.
QColor colorAt(const QImage& image, const QPoint& point)
{
    return image.pixelColor(point);
}

// A table view over model with delegate on column column.
struct View
{
    CTableView view;

    // Takes over the delegate but not the model. The model has to outlive this object, so the
    // tests declare it first and it is destroyed last.
    View(QAbstractItemModel* model, QAbstractItemDelegate* delegate, int column, const QVector<int>& widths)
    {
        view.setFrameShape(QFrame::NoFrame);
        view.setModel(model);
        // setItemDelegateForColumn does not take ownership. Without a parent the delegates that
        // the tests create with new would never be deleted.
        delegate->setParent(&view);
        view.setItemDelegateForColumn(column, delegate);
        view.setColumnWidths(widths);
        // The view is made as wide as its columns together, so that no tested cell is scrolled or
        // cut off. A negative width counts as 0 and does not shrink the sum, and 200 is the least:
        // { 100, 160 } gives 260, { 60, 60, 60, 60, 300 } gives 540.
        int width = 0;
        for (int w : widths)
            width += qMax(0, w);
        view.resize(qMax(width, 200), 300);
        view.show();
    }
    // Must succeed before a test asks for button rects or sends mouse events. The repaint is
    // synchronous, so the cells have been through their delegate's paint when it returns. It gives
    // false if the window is not exposed in time, which the tests turn into a failure.
    bool ready()
    {
        if (!QTest::qWaitForWindowExposed(&view))
            return false;
        view.viewport()->repaint();
        return true;
    }
    QWidget* viewport() { return view.viewport(); }
    // Renders the viewport anew on each call, so the image shows the present state even when no
    // repaint has been handled since the last change.
    QImage grab() { return view.viewport()->grab().toImage(); }
};

// A table of three rows with the delete delegate on column 0, as the
// registration window sets it up.
struct Table
{
    // Declared before the view so that it is destroyed after it. The delegate is a child of the
    // view and goes with it, which leaves del as a plain pointer that must not be deleted here.
    Rows model { 3 };
    CTableView view;
    CDelItemDelegate* del = nullptr;

    // The margins are added to the cell's edges, so right and bottom are negative to move inwards.
    // With these defaults a cell of 60 by 50 leaves an icon of 30 by 35.
    explicit Table(int left = 15, int top = 7, int right = -15, int bottom = -8)
    {
        view.setFrameShape(QFrame::NoFrame);
        view.setModel(&model);
        del = new CDelItemDelegate(&view);
        del->m_nLeftMargin = left;
        del->m_nTopMargin = top;
        del->m_nRightMargin = right;
        del->m_nBottomMargin = bottom;
        view.setItemDelegateForColumn(0, del);
        view.setColumnWidths({ 60, -1 });
        view.resize(300, 220);
        view.show();
    }
    bool ready()
    {
        if (!QTest::qWaitForWindowExposed(&view))
            return false;
        view.viewport()->repaint();
        return true;
    }
    QWidget* viewport() { return view.viewport(); }
    // The centre in viewport coordinates, as mouse events need it. It is worked out from the rect
    // the delegate holds at that moment, so the row has to be painted first, and painted again
    // after rows have moved.
    QPoint icon(int row) { return del->buttonRect(model.index(row, 0), 0).center(); }
    QImage grab() { return viewport()->grab().toImage(); }
};

} // namespace

// QtTest runs the private slots as tests; a slot ending in _data fills the table for the test of
// the same name, which then runs once per row. Each test builds its own models and views, so they
// can be run singly or in another order.
class TestCellDelegates : public QObject
{
    Q_OBJECT

private slots:
    void deleteIconRect_data();
    void deleteIconRect();
    void clicks_data();
    void clicks();
    void clickRemovesItsRow();
    void pressedUntilTheViewMoves();
    void overlappingButtons();
    void cursor_data();
    void cursor();
    void deleteIconLooks();
    void buttonLooks_data();
    void buttonLooks();
    void reachableByState_data();
    void reachableByState();
    void addressLinks_data();
    void addressLinks();
    void linksLaidOutFromTheLeft();
    void checkMarksAndHeadings();
    void letterAndPictureAvatars();
    void directoryPhotosDecodeOffTheGuiThread();
    void carSeriesRowsGrow();
    void bottomLine();
    void presenceSuffixOnlyWithPresence();
    void marksBadgesAndNotices();

private:
    // Gives the paths under which two of the tests write their picture files, and lives as long as
    // the whole run.
    TestHome m_home;
};

void TestCellDelegates::deleteIconRect_data()
{
    QTest::addColumn<QVector<int>>("margins");
    QTest::addColumn<QRect>("inCell"); // x, y, width less, height less

    // The last two numbers are what both margins take together: 15 + 15 = 30 from the width and 7
    // + 8 = 15 from the height.
    QTest::newRow("registration window") << QVector<int> { 15, 7, -15, -8 } << QRect(15, 7, 30, 15);
    // No margins means that the test reads them from a newly constructed delegate. They are
    // expected to be 35 at the sides and 15 above and below, so a cell of 120 by 50 gets an icon
    // of 50 by 20.
    QTest::newRow("constructed") << QVector<int> {} << QRect(35, 15, 70, 30);
}

void TestCellDelegates::deleteIconRect()
{
    QFETCH(QVector<int>, margins);
    QFETCH(QRect, inCell);

    Table table;
    if (margins.isEmpty()) {
        // Table has already overwritten the margins of its own delegate, so the constructor's
        // values are copied from a second one.
        CDelItemDelegate fresh;
        table.del->m_nLeftMargin = fresh.m_nLeftMargin;
        table.del->m_nTopMargin = fresh.m_nTopMargin;
        table.del->m_nRightMargin = fresh.m_nRightMargin;
        table.del->m_nBottomMargin = fresh.m_nBottomMargin;
        // The usual 60-pixel column cannot hold side margins of 70, as the icon's width would come
        // out at -10.
        table.view.setColumnWidths({ 120, -1 });
        table.view.resize(301, 220);
    }
    QVERIFY(table.ready());
    for (int row = 0; row < 3; ++row) {
        const QModelIndex index = table.model.index(row, 0);
        const QRect cell = table.view.visualRect(index);
        // The height is fixed first, because the icon's height is worked out from it below. A cell
        // at (0, 50) with the registration margins has its icon at (15, 57).
        QCOMPARE(cell.height(), 50);
        const QRect icon = table.del->buttonRect(index, 0);
        QCOMPARE(icon.topLeft(), cell.topLeft() + inCell.topLeft());
        QCOMPARE(icon.width(), cell.width() - inCell.width());
        QCOMPARE(icon.height(), cell.height() - inCell.height());
        QCOMPARE(table.del->buttonCount(index), 1);
    }
}

void TestCellDelegates::clicks_data()
{
    // Points: i = over row 1's icon, c = in row 1's cell beside the icon,
    // n = in the next column of row 1, o = below the rows.
    QTest::addColumn<QString>("press");
    QTest::addColumn<QString>("moves");
    QTest::addColumn<QString>("release");
    QTest::addColumn<int>("clicks");

    QTest::newRow("press and release over the icon") << "i"
                                                     << ""
                                                     << "i" << 1;
    // Each letter in the moves column is one move event with the left button held, so "ii" moves
    // twice to the same point and an empty text sends none.
    QTest::newRow("moving within the icon") << "i"
                                            << "ii"
                                            << "i" << 1;
    QTest::newRow("press, move off, release off") << "i"
                                                  << "c"
                                                  << "c" << 0;
    QTest::newRow("press, move to the next column, release") << "i"
                                                             << "n"
                                                             << "n" << 0;
    QTest::newRow("press, move below the rows, release") << "i"
                                                         << "o"
                                                         << "o" << 0;
    QTest::newRow("press off, release off") << "c"
                                            << ""
                                            << "c" << 0;
    // The release decides, as the view clears pressed states on every move.
    QTest::newRow("press beside, release over the icon") << "c"
                                                         << "i"
                                                         << "i" << 1;
}

void TestCellDelegates::clicks()
{
    QFETCH(QString, press);
    QFETCH(QString, moves);
    QFETCH(QString, release);
    QFETCH(int, clicks);

    Table table;
    QVERIFY(table.ready());
    const QModelIndex index = table.model.index(1, 0);
    const QRect cell = table.view.visualRect(index);
    // The point c is 3 pixels from the cell's corner, short of the icon that starts 15 across and
    // 7 down. The point o is 3 pixels above the viewport's bottom and needs the three rows to end
    // before that.
    const QHash<QChar, QPoint> points {
        { 'i', table.icon(1) },
        { 'c', QPoint(cell.left() + 3, cell.top() + 3) },
        { 'n', table.view.visualRect(table.model.index(1, 1)).center() },
        { 'o', QPoint(cell.center().x(), table.viewport()->height() - 3) },
    };
    QSignalSpy clicked(table.del, &CStyledItemDelegate::sg_button_clicked);
    // Hovers over the press point first, as a real pointer would get there before its button goes
    // down.
    moveTo(table.viewport(), points.value(press.at(0)));
    QTest::mousePress(table.viewport(), Qt::LeftButton, Qt::NoModifier, points.value(press.at(0)));
    for (const QChar step : moves)
        moveTo(table.viewport(), points.value(step), Qt::LeftButton);
    QTest::mouseRelease(table.viewport(), Qt::LeftButton, Qt::NoModifier, points.value(release.at(0)));
    QCOMPARE(clicked.count(), clicks);
    // The signal carries the cell's index first and the number of the button within that cell
    // second. A click must also leave the button no longer sunken.
    if (clicks) {
        QCOMPARE(clicked.first().at(0).toModelIndex(), index);
        QCOMPARE(clicked.first().at(1).toInt(), 0);
        QVERIFY(!(table.del->buttonState(index, 0) & QStyle::State_Sunken));
    }

    // Straight to the delegate: a click ends the handling with false.
    QStyleOptionViewItem option;
    // The view normally fills in the cell's rect. As the event goes past the view here, the test
    // has to supply it.
    option.rect = cell;
    QMouseEvent up(QEvent::MouseButtonRelease, table.icon(1), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QVERIFY(!table.del->editorEvent(&up, &table.model, option, index));
    // The release was sent with no press before it and still counts as a click, so each data row
    // ends one higher: a row that expects 0 has 1 here.
    QCOMPARE(clicked.count(), clicks + 1);
}

void TestCellDelegates::clickRemovesItsRow()
{
    Table table;
    QVERIFY(table.ready());
    // Watches the model's signals and indexes from here on and reports any inconsistency during
    // the removals as a failure of this test.
    QAbstractItemModelTester tester(&table.model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The connection is direct, so the row is gone by the time the emission returns, while the
    // delegate is still handling the release. The delegate must therefore not rely on that index
    // after it has emitted the signal.
    connect(table.del, &CStyledItemDelegate::sg_button_clicked, &table.model,
        [&table](const QModelIndex& index) { table.model.removeRowData(index.row()); });
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, table.icon(1));
    QCOMPARE(table.model.rowCount(), 2);
    // Row 1 was removed, so the texts left are "row 0" and "row 2", and position 1 now holds "row
    // 2". The second click at position 1 takes that one away and leaves "row 0".
    QCOMPARE(table.model.data(table.model.index(1, 0), Qt::UserRole + 1).toString(), QStringLiteral("row 2"));
    // The next row moved up under the pointer and is painted with the
    // buttons of the cell index it now has.
    table.viewport()->repaint();
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, table.icon(1));
    QCOMPARE(table.model.rowCount(), 1);
    QCOMPARE(table.model.data(table.model.index(0, 0), Qt::UserRole + 1).toString(), QStringLiteral("row 0"));
}

void TestCellDelegates::pressedUntilTheViewMoves()
{
    Table table;
    QVERIFY(table.ready());
    const QModelIndex index = table.model.index(0, 0);
    const QRect cell = table.view.visualRect(index);
    QSignalSpy clicked(table.del, &CStyledItemDelegate::sg_button_clicked);

    // Events straight to the delegate: the view's clearing stays out.
    QStyleOptionViewItem option;
    option.rect = cell;
    QMouseEvent down(QEvent::MouseButtonPress, table.icon(0), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    table.del->editorEvent(&down, &table.model, option, index);
    QVERIFY(table.del->buttonState(index, 0) & QStyle::State_Sunken);
    // The release lies in the same cell but 2 pixels from its corner, beside the icon, so no click
    // is reported. It also leaves the button sunken: ending the pressed look is the view's part,
    // done on the next move.
    QMouseEvent up(
        QEvent::MouseButtonRelease, cell.topLeft() + QPoint(2, 2), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    table.del->editorEvent(&up, &table.model, option, index);
    QCOMPARE(clicked.count(), 0);
    QVERIFY(table.del->buttonState(index, 0) & QStyle::State_Sunken);
    QVERIFY(table.del->buttonState(index, 0) & QStyle::State_Enabled);

    // This move goes through the view, over the empty area below the rows. It clears the pressed
    // state though the pointer is over no cell, and the button must stay enabled.
    moveTo(table.viewport(), QPoint(cell.center().x(), table.viewport()->height() - 3));
    QVERIFY(!(table.del->buttonState(index, 0) & QStyle::State_Sunken));
    QVERIFY(table.del->buttonState(index, 0) & QStyle::State_Enabled);
}

void TestCellDelegates::overlappingButtons()
{
    Rows model(1);
    CTableView view;
    view.setModel(&model);
    auto* delegate = new Overlapping(&view);
    delegate->setTexts({ QStringLiteral("a"), QStringLiteral("b") });
    view.setItemDelegateForColumn(1, delegate);
    view.setColumnWidths({ 60, 120 });
    view.resize(200, 120);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The rects come from Overlapping::paint, so without a finished paint the clicks below would
    // have no areas to hit.
    view.viewport()->repaint();
    const QModelIndex index = model.index(0, 1);
    QCOMPARE(delegate->buttonCount(index), 2);
    const QRect cell = view.visualRect(index);
    QSignalSpy clicked(delegate, &CStyledItemDelegate::sg_button_clicked);

    // In the 120-pixel cell the points lie at x 40, 15 and 104. The first is in both areas, 10 to
    // 79 and 30 to 109, and must go to button 0: where buttons overlap, the lower number gets the
    // click.
    const QList<QPair<QPoint, int>> cases {
        { QPoint(cell.left() + 40, cell.center().y()), 0 }, // in both
        { QPoint(cell.left() + 15, cell.center().y()), 0 }, // in the first only
        { QPoint(cell.right() - 15, cell.center().y()), 1 }, // in the second only
    };
    for (const auto& c : cases) {
        // Emptied for each point, so that the count of 1 shows that a single click reports one
        // button even where two lie under it.
        clicked.clear();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, c.first);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.first().at(1).toInt(), c.second);
    }
    // Hovering marks every button under the pointer.
    moveTo(view.viewport(), cases.first().first);
    QVERIFY(delegate->buttonState(index, 0) & QStyle::State_MouseOver);
    QVERIFY(delegate->buttonState(index, 1) & QStyle::State_MouseOver);
}

void TestCellDelegates::cursor_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<bool>("overIcon");
    QTest::addColumn<int>("after");

    // Arrow and hand are exchanged as the pointer comes onto the icon or leaves it. A cursor of
    // another shape, here the cross and the wait cursor, was set for some other purpose and must
    // be kept.
    QTest::newRow("arrow onto the icon") << int(Qt::ArrowCursor) << true << int(Qt::PointingHandCursor);
    QTest::newRow("hand off the icon") << int(Qt::PointingHandCursor) << false << int(Qt::ArrowCursor);
    QTest::newRow("hand stays on the icon") << int(Qt::PointingHandCursor) << true << int(Qt::PointingHandCursor);
    QTest::newRow("arrow stays off the icon") << int(Qt::ArrowCursor) << false << int(Qt::ArrowCursor);
    QTest::newRow("cross on the icon is kept") << int(Qt::CrossCursor) << true << int(Qt::CrossCursor);
    QTest::newRow("wait off the icon is kept") << int(Qt::WaitCursor) << false << int(Qt::WaitCursor);
}

void TestCellDelegates::cursor()
{
    QFETCH(int, before);
    QFETCH(bool, overIcon);
    QFETCH(int, after);

    Table table;
    QVERIFY(table.ready());
    const QRect cell = table.view.visualRect(table.model.index(2, 0));
    // Set and read on the view itself and not on its viewport, so a delegate that changed the
    // viewport's cursor instead would fail here.
    table.view.setCursor(Qt::CursorShape(before));
    moveTo(table.viewport(), overIcon ? table.icon(2) : cell.topLeft() + QPoint(2, 2));
    QCOMPARE(int(table.view.cursor().shape()), after);
}

void TestCellDelegates::deleteIconLooks()
{
    Table table;
    QVERIFY(table.ready());
    const QRect icon = table.del->buttonRect(table.model.index(1, 0), 0);
    // The icon has no reddish pixel at rest, so those counted after the move are due to hovering.
    QCOMPARE(reddish(table.grab(), icon), 0);

    moveTo(table.viewport(), table.icon(1));
    const int hovered = reddish(table.grab(), icon);
    // A low limit, since the number of pixels depends on how the icon is drawn. The count is
    // printed on failure. Later it is compared exactly, as pressing must not alter the picture at
    // all.
    QVERIFY2(hovered > 10, qPrintable(QString::number(hovered)));
    // Only the hovered row changes.
    QCOMPARE(reddish(table.grab(), table.del->buttonRect(table.model.index(0, 0), 0)), 0);

    // Pressing has no picture of its own: the hovered icon stays.
    QTest::mousePress(table.viewport(), Qt::LeftButton, Qt::NoModifier, table.icon(1));
    QCOMPARE(reddish(table.grab(), icon), hovered);
    QTest::mouseRelease(table.viewport(), Qt::LeftButton, Qt::NoModifier, table.icon(1));

    moveTo(table.viewport(), table.view.visualRect(table.model.index(1, 1)).center());
    QCOMPARE(reddish(table.grab(), icon), 0);
}

void TestCellDelegates::buttonLooks_data()
{
    QTest::addColumn<bool>("filled");
    QTest::addColumn<int>("state"); // 0 normal, 1 hovered, 2 hovered and pressed
    QTest::addColumn<QString>("fill");

    // The two kinds of button share #4ab0fb when hovered, while the outlined one, when pressed,
    // takes the colour the filled one has at rest. A change to one of these colours can therefore
    // touch rows of both kinds.
    QTest::newRow("filled") << true << 0 << "#29a1f7";
    QTest::newRow("filled, hovered") << true << 1 << "#4ab0fb";
    QTest::newRow("filled, pressed") << true << 2 << "#2087d3";
    QTest::newRow("outlined") << false << 0 << "#ffffff";
    QTest::newRow("outlined, hovered") << false << 1 << "#4ab0fb";
    QTest::newRow("outlined, pressed") << false << 2 << "#29a1f7";
}

void TestCellDelegates::buttonLooks()
{
    QFETCH(bool, filled);
    QFETCH(int, state);
    QFETCH(QString, fill);

    CAddnewfriendModel model; // its action state 2 shows the accept button
    // Two rows in the same state: the first is hovered and pressed, the second shows that the look
    // stays with its own cell.
    model.appendRowData({ "a", "name", "line", "2", "7", "1" });
    model.appendRowData({ "a", "name", "line", "2", "7", "2" });
    CStyledItemDelegate* delegate = filled ? static_cast<CStyledItemDelegate*>(new CAddItemDelegate)
                                           : static_cast<CStyledItemDelegate*>(new COperationOtherDelegate);
    View table(&model, delegate, 1, { 100, 160 });
    QVERIFY(table.ready());
    const QModelIndex index = model.index(0, 1);
    const QRect button = delegate->buttonRect(index, 0);
    QCOMPARE(button, table.view.visualRect(index).adjusted(filled ? 10 : 10, 10, -10, -10));
    if (state >= 1)
        moveTo(table.viewport(), button.center());
    if (state == 2)
        QTest::mousePress(table.viewport(), Qt::LeftButton, Qt::NoModifier, button.center());
    const QImage image = table.grab();
    // Taken 4 pixels in from the corner, past the outline along the edge, so that the fill itself
    // is compared.
    QCOMPARE(colorAt(image, button.topLeft() + QPoint(4, 4)).name(), fill);
    if (!filled && state == 0) {
        // The blue outline along the top edge.
        const QColor edge = colorAt(image, QPoint(button.center().x(), button.top()));
        // Compared loosely, as a smoothed line blends with the white beside it. White has a
        // difference of 0, while the button blue #29a1f7 has 247 - 41 = 206.
        QVERIFY2(edge.blue() > edge.red() + 60, qPrintable(edge.name()));
    }
    // The other row keeps its normal look.
    const QRect other = delegate->buttonRect(model.index(1, 1), 0);
    QCOMPARE(
        colorAt(image, other.topLeft() + QPoint(4, 4)).name(), QString::fromLatin1(filled ? "#29a1f7" : "#ffffff"));
    // Lets the button go again, so that the press is not left open when the table is destroyed.
    if (state == 2)
        QTest::mouseRelease(table.viewport(), Qt::LeftButton, Qt::NoModifier, button.center());
}

void TestCellDelegates::reachableByState_data()
{
    QTest::addColumn<bool>("other"); // the add-other delegate, else the accept one
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("clickable");

    QTest::newRow("accept: added") << false << "1" << false;
    QTest::newRow("accept: to accept") << false << "2" << true;
    QTest::newRow("accept: unknown state") << false << "5" << false;
    QTest::newRow("add: not addable") << true << "0" << false;
    QTest::newRow("add: added") << true << "1" << false;
    QTest::newRow("add: to add") << true << "2" << true;
    QTest::newRow("add: sent") << true << "3" << false;
    QTest::newRow("add: oneself") << true << "4" << false;
    // States 2, 8 and 9 can be clicked with this delegate. The states between them that are tested
    // only show a text, and 10 lies past the last text and must neither be clickable nor read
    // beyond the list.
    QTest::newRow("add: invite") << true << "8" << true;
    QTest::newRow("add: talk") << true << "9" << true;
    QTest::newRow("add: past the texts") << true << "10" << false;
    QTest::newRow("add: not a number") << true << "x" << true; // reads as 0: not addable
}

void TestCellDelegates::reachableByState()
{
    QFETCH(bool, other);
    QFETCH(QString, state);
    QFETCH(bool, clickable);
    if (state == "x")
        clickable = false;

    CAddnewfriendModel model;
    model.appendRowData({ "a", "name", "line", state, "7", "1" });
    CStyledItemDelegate* delegate = other ? static_cast<CStyledItemDelegate*>(new CAddOtherItemDelegate)
                                          : static_cast<CStyledItemDelegate*>(new CAddItemDelegate);
    View table(&model, delegate, 1, { 100, 160 });
    QVERIFY(table.ready());
    QSignalSpy clicked(delegate, &CStyledItemDelegate::sg_button_clicked);
    const QRect cell = table.view.visualRect(model.index(0, 1));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QCOMPARE(clicked.count(), clickable ? 1 : 0);
    // The cell has its one button in every state. What the state changes is whether a click on it
    // is reported, not whether it exists.
    QCOMPARE(delegate->buttonCount(model.index(0, 1)), 1);
}

void TestCellDelegates::addressLinks_data()
{
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("isDefault");
    QTest::addColumn<int>("x"); // within a 300-pixel cell
    QTest::addColumn<int>("button"); // -1 for no click

    // The buttons keep fixed numbers: 0 edit, 1 save, 2 delete, 3 set default. Edit and save take
    // turns at the same place, so a click at x 30 gives 0 or 1 depending on the editing flag.
    QTest::newRow("edit link") << false << "0" << 30 << 0;
    QTest::newRow("save link while editing") << true << "0" << 30 << 1;
    QTest::newRow("save link where the hidden edit link lies") << true << "0" << 95 << 1;
    QTest::newRow("delete link") << false << "0" << 200 << 2;
    QTest::newRow("set-default link") << false << "0" << 250 << 3;
    QTest::newRow("default label is no link") << false << "1" << 250 << -1;
}

void TestCellDelegates::addressLinks()
{
    QFETCH(bool, editing);
    QFETCH(QString, isDefault);
    QFETCH(int, x);
    QFETCH(int, button);

    CReceiveraddressModel model;
    model.appendRowData({ "收货人", "湖北省", "武汉市", "洪山区", "街道", "电话", isDefault, "9" });
    // UserRole + 8 marks the row as being edited. It is set before the view exists, so the first
    // paint already lays out the links for that state.
    model.setData(model.index(0, 0), editing, Qt::UserRole + 8);
    auto* delegate = new CAddressOperationDelegate;
    View table(&model, delegate, 4, { 60, 60, 60, 60, 300 });
    QVERIFY(table.ready());
    const QRect cell = table.view.visualRect(model.index(0, 4));
    // The x values in the data are measured for a cell of this width, so a different width should
    // fail here and not as a puzzling wrong button.
    QCOMPARE(cell.width(), 300);
    QSignalSpy clicked(delegate, &CStyledItemDelegate::sg_button_clicked);
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(cell.left() + x, cell.center().y()));
    QCOMPARE(clicked.count(), button < 0 ? 0 : 1);
    if (button >= 0)
        QCOMPARE(clicked.first().at(1).toInt(), button);
}

void TestCellDelegates::linksLaidOutFromTheLeft()
{
    CTagManagerModel model; // its UserRole+8 is the base's mark
    model.appendRowData({ "同事", "1" });
    model.appendRowData({ "客户", "2" });
    // Marks the second row only, so that one table shows both pairs of texts: set and delete in
    // row 0, save and cancel in row 1.
    model.setData(model.index(1, 0), true, Qt::UserRole + 8);
    auto* delegate = new CChangeOperationTxtDelegate;
    View table(&model, delegate, 1, { 100, 240 });
    QVERIFY(table.ready());
    const QFontMetrics metrics(table.view.font());
    for (int row = 0; row < 2; ++row) {
        const QModelIndex index = model.index(row, 1);
        const QRect cell = table.view.visualRect(index);
        const QStringList texts = row == 0 ? QStringList { "设置", "删除" } : QStringList { "保存", "取消" };
        const QRect first = delegate->buttonRect(index, 0);
        const QRect second = delegate->buttonRect(index, 1);
        // Margins and gap are 10 pixels each. In a cell from x 100 to 339 with both texts 24 wide,
        // the first rect runs from 110 to 339 - 10 - 24 - 10 = 295 and the second from 110 + 24 +
        // 10 = 144 to 329.
        QCOMPARE(first.left(), cell.left() + 10);
        QCOMPARE(second.left(), cell.left() + 10 + metrics.horizontalAdvance(texts.at(0)) + 10);
        QCOMPARE(first.right(), cell.right() - 10 - metrics.horizontalAdvance(texts.at(1)) - 10);
        QCOMPARE(second.right(), cell.right() - 10);
        QCOMPARE(first.top(), cell.top() + 15);
        QCOMPARE(first.bottom(), cell.bottom() - 15);
    }
    // The other kind of model paints nothing, not even the cell.
    QStandardItemModel plain(1, 2);
    plain.setData(plain.index(0, 1), QStringLiteral("text"));
    CChangeOperationTxtDelegate alone(&table.view);
    QImage image(200, 50, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    // Called directly with a hand-made option, so no view is involved. For a model it does not
    // know, the delegate must record no buttons either.
    alone.paint(&painter, option, plain.index(0, 1));
    painter.end();
    QCOMPARE(alone.buttonCount(plain.index(0, 1)), 0);
}

void TestCellDelegates::checkMarksAndHeadings()
{
    CChooseFriendModel model;
    // A "1" in the first cell makes the row a group heading, the others are people. A heading is
    // painted as a plain grey band and has no mark to click.
    model.appendRowData({ "1", "", "分组", "", "" });
    model.appendRowData({ "0", "", "张三", "u1", "1" });
    model.appendRowData({ "0", "", "李四", "u2", "1" });
    auto* delegate = new CCheckItemDelegate;
    View table(&model, delegate, 1, { 200, 40 });
    QVERIFY(table.ready());
    QSignalSpy clicked(delegate, &CStyledItemDelegate::sg_button_clicked);

    const QRect heading = table.view.visualRect(model.index(0, 1));
    QCOMPARE(colorAt(table.grab(), heading.center()).name(), QStringLiteral("#e8e8e8"));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, heading.center());
    QCOMPARE(clicked.count(), 0);

    const QModelIndex person = model.index(1, 1);
    const QRect mark = delegate->buttonRect(person, 0);
    // In a cell of 40 by 50 this leaves a mark of 26 by 16.
    QCOMPARE(mark, table.view.visualRect(person).adjusted(7, 17, -7, -17));
    QCOMPARE(colorAt(table.grab(), mark.topLeft() + QPoint(4, 4)).name(), QStringLiteral("#f3f5f7"));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, mark.center());
    QCOMPARE(clicked.count(), 1);
    // The screen checks the row; the mark follows the model.
    model.setData(clicked.first().at(0).toModelIndex(), true, Qt::UserRole + 8);
    // The delegate reports the click but does not check the row itself. The colour changes here
    // because UserRole + 8 was set in the model through the reported index.
    table.viewport()->repaint();
    QCOMPARE(colorAt(table.grab(), mark.topLeft() + QPoint(4, 4)).name(), QStringLiteral("#20a0ff"));
}

void TestCellDelegates::letterAndPictureAvatars()
{
    const QString picture = m_home.filePath(QStringLiteral("red.png"));
    QImage red(40, 40, QImage::Format_RGB32);
    // Pure red makes both outcomes easy to tell: in colour it stays #ff0000, and drawn grey its
    // three channels become equal.
    red.fill(QColor(QStringLiteral("#ff0000")));
    QVERIFY(red.save(picture));

    CChooseFriendModel model;
    // The default person picture stands for no picture of one's own.
    model.appendRowData({ "0", ":/Resources/person_smalldefaultavater.png", "张三", "u1", "0" }); // offline
    model.appendRowData({ "0", picture, "李四", "u2", "1" }); // online
    model.appendRowData({ "0", picture, "王五", "u3", "0" }); // offline
    auto* delegate = new CUserSimpleInfoDelegate;
    delegate->m_bShowPresence = true;
    View table(&model, delegate, 0, { 240 });
    QVERIFY(table.ready());
    // The avatar is 30 pixels square and lies 10 pixels in from the cell's top left, so its centre
    // is at (25, 25) in a cell at the origin.
    const auto avatarCentre = [&](int row) {
        const QRect cell = table.view.visualRect(model.index(row, 0));
        return QPoint(cell.left() + 10 + 15, cell.top() + 10 + 15);
    };
    // Pictures from files are decoded off the GUI thread.
    QTRY_COMPARE_WITH_TIMEOUT(colorAt(table.grab(), avatarCentre(1)).name(), QStringLiteral("#ff0000"), kWait);
    const QImage image = table.grab();
    // The name's last letter on blue where there is no picture.
    const QPoint letter = avatarCentre(0) + QPoint(-10, -10);
    // The point is 10 left of and 10 above the centre, about 14.1 pixels away. That is still
    // inside a circle of radius 15 but clear of the letter in the middle.
    QCOMPARE(colorAt(image, letter).name(), QStringLiteral("#3296fa"));
    QCOMPARE(colorAt(image, avatarCentre(1)).name(), QStringLiteral("#ff0000"));
    // Offline people are drawn grey.
    const QColor grey = colorAt(image, avatarCentre(2));
    // Equal channels are enough for a grey, so the test does not depend on the exact shade.
    QCOMPARE(grey.red(), grey.green());
    QCOMPARE(grey.green(), grey.blue());
}

void TestCellDelegates::directoryPhotosDecodeOffTheGuiThread()
{
    QImage photo(200, 100, QImage::Format_RGB32);
    photo.fill(Qt::green);
    const QString good = m_home.filePath(QStringLiteral("photo.jpg"));
    QVERIFY(photo.save(good));
    // A progressive JPEG with more scans than any encoder writes: each scan
    // is decoded over the whole picture.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QImageWriter writer(&buffer, "jpeg");
    // Progressive writing gives the file several scans that refine one picture, so a further copy
    // of the last one still belongs to a well-formed file.
    writer.setProgressiveScanWrite(true);
    QVERIFY(writer.write(photo));
    // Finds the last start-of-scan marker and the end-of-image marker. Within compressed data a
    // 0xFF byte is followed by a zero byte or a restart marker, so these pairs are not met there
    // by chance.
    const int last = bytes.lastIndexOf(QByteArray("\xFF\xDA", 2));
    const int end = bytes.lastIndexOf(QByteArray("\xFF\xD9", 2));
    // Keeps everything before the end marker, adds the last scan 500 more times and puts the end
    // marker back, so that scan occurs 501 times in all.
    bytes = bytes.left(end) + bytes.mid(last, end - last).repeated(500) + bytes.mid(end);
    const QString hostile = m_home.filePath(QStringLiteral("scans.jpg"));
    QFile file(hostile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    QWidget view;
    bool pending = false;
    // The first call only starts the work: it gives a null image and sets pending. Later calls
    // with the same path collect the result.
    QVERIFY(LoadCellImage(good, &view, &pending).isNull());
    QVERIFY(pending);
    // The macro evaluates its expression again on each try, so every try is a new call of
    // LoadCellImage. The picture of 200 by 100 comes back as 96 by 48, with its proportions kept.
    QTRY_COMPARE_WITH_TIMEOUT(LoadCellImage(good, &view, &pending).size(), QSize(96, 48), kWait);
    QVERIFY(!pending);
    QVERIFY(LoadCellImage(hostile, &view, &pending).isNull());
    QVERIFY(pending);
    // The comma expression makes the call first, which updates pending, and then tests it. The
    // extra parentheses keep the comma from splitting the macro's arguments.
    QTRY_VERIFY_WITH_TIMEOUT((LoadCellImage(hostile, &view, &pending), !pending), kWait);
    // A null image with pending cleared means that the file was given up, in contrast to the null
    // image of a file still being decoded.
    QVERIFY(LoadCellImage(hostile, &view, &pending).isNull());
}

void TestCellDelegates::carSeriesRowsGrow()
{
    CEditCarSeriesModel model(1);
    model.appendRowData({ "", "捷达", "", "1" });
    model.appendRowData({ "", "宝来", QString(40, QChar(0x5b57)), "2" });
    auto* delegate = new CCarSeriesDelegate;
    View table(&model, delegate, 0, { 300 });
    QVERIFY(table.ready());
    // A copy of the second row's note, measured at 280 pixels, 20 less than the column's 300. If
    // it wraps to a height of 32, the row has to become 32 + 62 = 94 pixels high.
    QString note(40, QChar(0x5b57));
    const QSize wrapped = GetWrapTextSizeForTest(280, note, table.view.font());
    QTRY_COMPARE_WITH_TIMEOUT(table.view.getRowHeight(1), wrapped.height() + 62, kWait);
    QCOMPARE(table.view.getRowHeight(0), 50);
    // The view itself shrinks or grows to fit its rows, whatever height it was given at first:
    // with a note 32 high that is 50 + 94 = 144. Sizes settle after painting, hence the repeated
    // tries.
    QTRY_COMPARE_WITH_TIMEOUT(table.view.height(), 50 + wrapped.height() + 62, kWait);

    // The remove button of a non-zero mode, 60 pixels wide, 80 from the right.
    QTRY_VERIFY_WITH_TIMEOUT(!delegate->buttonRect(model.index(0, 0), 0).isEmpty(), kWait);
    const QRect button = delegate->buttonRect(model.index(0, 0), 0);
    // The button fills the first row's whole height and covers x 220 to 279, which leaves 20
    // pixels free at the right.
    QCOMPARE(button, QRect(300 - 80, 0, 60, 50));
    QSignalSpy clicked(delegate, &CStyledItemDelegate::sg_button_clicked);
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, button.center());
    QCOMPARE(clicked.count(), 1);

    // A note taken away brings the row back to 50 pixels.
    model.setData(model.index(1, 0), QString(), Qt::UserRole + 4);
    table.viewport()->repaint();
    QTRY_COMPARE_WITH_TIMEOUT(table.view.getRowHeight(1), 50, kWait);
}

void TestCellDelegates::bottomLine()
{
    CAddnewfriendModel model;
    model.appendRowData({ "a", "name", "line", "2", "7", "1" });
    auto* delegate = new COperationOtherDelegate;
    View table(&model, delegate, 1, { 100, 160 });
    QVERIFY(table.ready());
    const QRect cell = table.view.visualRect(model.index(0, 1));
    // The lowest pixel row of the cell, 3 pixels in, where the button, which starts 10 pixels in,
    // does not cover it.
    const QPoint bottom(cell.left() + 3, cell.top() + cell.height() - 1);
    QVERIFY(colorAt(table.grab(), bottom).name() != QStringLiteral("#d3dce6"));
    // A plain field: setting it does not by itself cause a repaint.
    delegate->m_bBottomLine = true;
    table.viewport()->repaint();
    QCOMPARE(colorAt(table.grab(), bottom).name(), QStringLiteral("#d3dce6"));
}

// The right-most drawn (not white) pixel: how far a text reaches.
int textEnd(const QImage& image, const QRect& rect)
{
    // Stays -1 when nothing dark is found, so callers test for > 0. The limit of 200 also passes
    // over light lines: #d3dce6 has a grey value of 218 and is not taken for text.
    int end = -1;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (qGray(image.pixel(x, y)) < 200)
                end = qMax(end, x);
    return end;
}

void TestCellDelegates::presenceSuffixOnlyWithPresence()
{
    // The same name, once from a model without presence and once offline.
    CAddChatMemberModel without;
    without.appendRowData({ "", "张三", "u1" });
    CChooseObjecterModel offline;
    offline.appendRowData({ "", "张三", "0", "u1" });
    QList<int> ends;
    // The casts give both pointers one type, which the braced list needs for the loop to work.
    for (CFriendDataBaseModel* model :
        { static_cast<CFriendDataBaseModel*>(&without), static_cast<CFriendDataBaseModel*>(&offline) }) {
        // Each View deletes its delegate when it goes out of scope, so every round needs a new
        // one.
        View table(model, new CUserSimpleInfoDelegate, 0, { 300, 40 });
        QVERIFY(table.ready());
        const QRect cell = table.view.visualRect(model->index(0, 0));
        // Leaves out the first 50 pixels, where the avatar lies, so that only the text is
        // measured.
        ends.append(textEnd(table.grab(), cell.adjusted(50, 0, 0, 0)));
    }
    QVERIFY(ends.at(0) > 0);
    // The name is the same in both models, so the additional reach is the offline suffix. More
    // than 20 pixels keeps small drawing differences from passing for one.
    QVERIFY2(ends.at(1) > ends.at(0) + 20, qPrintable(QStringLiteral("%1 %2").arg(ends.at(0)).arg(ends.at(1))));
}

void TestCellDelegates::marksBadgesAndNotices()
{
    // Checked row: the blue mark at the left of its button, vertically centred.
    CSetAllicnceManagerModel members; // +21 boss flag from cell 3, +23 to +26 texts
    members.appendRowData({ "", "张三", "", "1", "1", "u1" });
    members.appendRowData({ "", "李四", "", "0", "1", "u2" });
    // The qualified name calls the base class's setData even if the model overrides it. UserRole +
    // 8 is set for the first row only, leaving the second as the unchecked one.
    members.CFriendDataBaseModel::setData(members.index(0, 0), true, Qt::UserRole + 8);
    auto* radio = new CRadioTextItemDelegate;
    View radios(&members, radio, 1, { 100, 200 });
    QVERIFY(radios.ready());
    for (int row = 0; row < 2; ++row) {
        const QRect button = radio->buttonRect(members.index(row, 1), 0);
        QCOMPARE(button, radios.view.visualRect(members.index(row, 1)).adjusted(7, 15, -7, -15));
        // The mark is 16 pixels high. In a button 20 high it starts (20 - 16) / 2 = 2 down, so its
        // centre is 10 down. The colour is taken 5 left of and 5 above that, away from what is
        // drawn in the middle.
        const QPoint markCentre(button.left() + 8, button.top() + (button.height() - 16) / 2 + 8);
        const QColor mark = colorAt(radios.grab(), markCentre + QPoint(-5, -5));
        QCOMPARE(mark.name(), QString::fromLatin1(row == 0 ? "#20a0ff" : "#ffffff"));
    }

    // A boss row carries the orange badge right of its centred name.
    auto* nick = new CStaffNickDelegate;
    // A second view on the same model, which neither of them owns. Each has a delegate of its own.
    View nicks(&members, nick, 0, { 240, 60 });
    QVERIFY(nicks.ready());
    const QImage image = nicks.grab();
    // Counts exact matches, so smoothed pixels at the badge's edge and around its text are left
    // out. More than 100 shows a solid area, and the row without the flag must have none.
    const auto orange = [&image](const QRect& rect) {
        int count = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                count += image.pixelColor(x, y).name() == QLatin1String("#ff9f1a") ? 1 : 0;
        return count;
    };
    QVERIFY(orange(nicks.view.visualRect(members.index(0, 0))) > 100);
    QCOMPARE(orange(nicks.view.visualRect(members.index(1, 0))), 0);

    // Notices through the sort proxy are drawn; another model's rows are not.
    CSystemInfoModel notices;
    notices.appendRowData({ "12:00", "系统通知", "内容", "0", "n1" });
    CSortFilterProxyModel proxy;
    // The delegate is now handed the proxy's indexes, not those of the notices model, and has to
    // find the notice behind them.
    proxy.setSourceModel(&notices);
    QStandardItemModel plain(1, 4);
    for (QAbstractItemModel* model :
        { static_cast<QAbstractItemModel*>(&proxy), static_cast<QAbstractItemModel*>(&plain) }) {
        View table(model, new CSystemInfoRichTextDelegate, 1, { 80, 200, 60, 60 });
        QVERIFY(table.ready());
        const QRect cell = table.view.visualRect(model->index(0, 1));
        // One comparison covers both rounds: the proxy's cell must have dark pixels, while the
        // plain model's cell must give -1.
        QCOMPARE(textEnd(table.grab(), cell) > 0, model == &proxy);
    }
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestCellDelegates)
#include "tst_celldelegates.moc"
