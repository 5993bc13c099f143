/*
 * Runs Qt Test cases against a popup frame, a popup list widget and a list model for search keys.
 * Each test builds its own object on the stack, drives it through direct calls or synthesized key
 * and mouse events, and reads the result from rows, selection and signal spies. QTEST_MAIN creates
 * the application and calls the private slots, pairing the key test with the table in the slot of
 * the same name plus "_data". No state passes from one test to the next.
 */
#include "CPopUpFrame.h"
#include "CPopUpListWidget.h"
#include "CSearchKeyListModel.h"

#include <QPointer>
#include <QVBoxLayout>
#include <QtTest>

class TestPopUpList : public QObject
{
    Q_OBJECT

private slots:
    void frameIsAFramelessTopWindow();
    void keys_data();
    void keys();
    void clickReportsRow();
    void selectRowOutsideClearsSelection();
    void clearItemsDeletesItemWidgets();
    void firstSelectedRow();
    void searchKeyModel();
    void searchKeyModelInsertAndRemoveBounds();

private:
    static void fill(CPopUpListWidget& list, int rows);
};

void TestPopUpList::fill(CPopUpListWidget& list, int rows)
{
    for (int i = 0; i < rows; ++i)
        list.addItem(QStringLiteral("row %1").arg(i));
}

void TestPopUpList::frameIsAFramelessTopWindow()
{
    CPopUpFrame frame;
    QVERIFY(frame.isWindow());
    // windowType() strips the hint flags, so this compares the bare type; the stay-on-top hint has
    // to be tested separately.
    QCOMPARE(frame.windowType(), Qt::ToolTip);
    QVERIFY(frame.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(frame.popUpLayout(), frame.layout());
    QCOMPARE(frame.popUpLayout()->spacing(), 0);
    QCOMPARE(frame.popUpLayout()->contentsMargins(), QMargins());
    QVERIFY(frame.isHidden());
}

// A current of -1 means no current row. The lists have five rows, so row 4 is the last one.
void TestPopUpList::keys_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expectedRow");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<int>("upSignals");
    QTest::addColumn<QList<int>>("returnSignals");

    QTest::newRow("down moves") << 1 << int(Qt::Key_Down) << 2 << true << 0 << QList<int>();
    QTest::newRow("down on last stays") << 4 << int(Qt::Key_Down) << 4 << true << 0 << QList<int>();
    QTest::newRow("down without current selects first") << -1 << int(Qt::Key_Down) << 0 << true << 0 << QList<int>();
    QTest::newRow("up moves") << 3 << int(Qt::Key_Up) << 2 << true << 0 << QList<int>();
    // Up on row 0 keeps row 0 current but drops the selection and emits the up signal once. On row
    // 3 it just moves to row 2, with no signal.
    QTest::newRow("up on first hands back") << 0 << int(Qt::Key_Up) << 0 << false << 1 << QList<int>();
    QTest::newRow("return reports current") << 2 << int(Qt::Key_Return) << 2 << true << 0 << QList<int> { 2 };
    // Return is reported even without a current row, so receivers of the signal must cope with -1.
    QTest::newRow("return without current") << -1 << int(Qt::Key_Return) << -1 << false << 0 << QList<int> { -1 };
}

void TestPopUpList::keys()
{
    QFETCH(int, current);
    QFETCH(int, key);
    QFETCH(int, expectedRow);
    QFETCH(bool, selected);
    QFETCH(int, upSignals);
    QFETCH(QList<int>, returnSignals);

    CPopUpListWidget list;
    fill(list, 5);
    list.selectRow(current);
    // The spies start after selectRow, so nothing emitted during the setup is counted.
    QSignalSpy up(&list, &CPopUpListWidget::sg_popUpKey);
    QSignalSpy ret(&list, &CPopUpListWidget::sg_popReturnKey);

    QTest::keyClick(&list, Qt::Key(key));

    QCOMPARE(list.currentRow(), expectedRow);
    QCOMPARE(!list.selectedItems().isEmpty(), selected);
    QCOMPARE(up.count(), upSignals);
    // A failed QCOMPARE leaves the function, so the loop below cannot index past the recorded
    // signals.
    QCOMPARE(ret.count(), returnSignals.size());
    for (int i = 0; i < returnSignals.size(); ++i)
        QCOMPARE(ret.at(i).at(0).toInt(), returnSignals.at(i));
}

void TestPopUpList::clickReportsRow()
{
    CPopUpListWidget list;
    fill(list, 5);
    list.resize(200, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QSignalSpy ret(&list, &CPopUpListWidget::sg_popReturnKey);
    const QRect rect = list.visualItemRect(list.item(3));
    // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to the
    // list itself.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(ret.count(), 1);
    QCOMPARE(ret.at(0).at(0).toInt(), 3);
}

void TestPopUpList::selectRowOutsideClearsSelection()
{
    CPopUpListWidget list;
    fill(list, 3);
    list.selectRow(1);
    QCOMPARE(list.currentRow(), 1);
    QVERIFY(list.item(1)->isSelected());
    list.selectRow(-1);
    QVERIFY(list.selectedItems().isEmpty());
    QCOMPARE(list.count(), 3);
    // Row 2 is selected again first, so that the call with 3, one past the last row, has a
    // selection to clear.
    list.selectRow(2);
    list.selectRow(3);
    QVERIFY(list.selectedItems().isEmpty());
}

void TestPopUpList::clearItemsDeletesItemWidgets()
{
    CPopUpListWidget list;
    // setItemWidget hands each widget to the list. A QPointer turns null when its widget is
    // destroyed, so the test can look at them without owning them.
    QList<QPointer<QWidget>> widgets;
    for (int i = 0; i < 3; ++i) {
        auto* item = new QListWidgetItem(&list);
        auto* widget = new QWidget;
        list.setItemWidget(item, widget);
        widgets.append(widget);
    }
    // The pointers are checked without returning to the event loop, so a widget merely queued by
    // deleteLater would still count as alive.
    list.clearItems();
    QCOMPARE(list.count(), 0);
    for (const auto& widget : widgets)
        QVERIFY(!widget);
}

void TestPopUpList::firstSelectedRow()
{
    CPopUpListWidget list;
    fill(list, 4);
    QCOMPARE(list.firstSelectedRow(), -1);
    list.selectRow(2);
    QCOMPARE(list.firstSelectedRow(), 2);
}

void TestPopUpList::searchKeyModel()
{
    CSearchKeyListModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.appendRow("a", 1);
    model.appendRows({ "b", "c" });
    model.appendRows({});
    // One signal for the single row and one for the batch of two; appending an empty list emits
    // none.
    QCOMPARE(inserted.count(), 2);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.data(model.index(0), Qt::DisplayRole).toString(), QStringLiteral("a"));
    QCOMPARE(model.data(model.index(0), Qt::UserRole).toInt(), 1);
    QVERIFY(!model.data(model.index(1), Qt::UserRole).isValid());
    QVERIFY(!model.data(model.index(1), Qt::ToolTipRole).isValid());
    QVERIFY(!model.data(QModelIndex(), Qt::DisplayRole).isValid());

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QVERIFY(model.setData(model.index(1), "B", Qt::DisplayRole));
    QVERIFY(model.setData(model.index(1), 7, Qt::UserRole));
    QVERIFY(!model.setData(model.index(1), 7, Qt::ToolTipRole));
    QVERIFY(!model.setData(QModelIndex(), 7, Qt::UserRole));
    // Only the two accepted edits are announced; the unsupported role and the invalid index return
    // false and emit nothing.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(model.data(model.index(1)).toString(), QStringLiteral("B"));
    QCOMPARE(model.data(model.index(1), Qt::UserRole).toInt(), 7);
}

void TestPopUpList::searchKeyModelInsertAndRemoveBounds()
{
    CSearchKeyListModel model;
    model.insertRow(0, "x"); // nothing to insert before
    QCOMPARE(model.rowCount(), 0);
    model.appendRows({ "a", "d" });
    model.insertRow(1, "b", 2);
    model.insertRows(2, { "c1", "c2" });
    // With five rows, index 5 equals the row count and is ignored, so insertion never appends
    // here; appendRow or appendRows does that. Index -1 is ignored too.
    model.insertRow(5, "end");
    model.insertRows(-1, { "z" });
    QStringList texts;
    for (int i = 0; i < model.rowCount(); ++i)
        texts << model.data(model.index(i)).toString();
    QCOMPARE(texts, QStringList({ "a", "b", "c1", "c2", "d" }));
    QCOMPARE(model.data(model.index(1), Qt::UserRole).toInt(), 2);

    model.removeRow(5);
    model.removeRow(-1);
    QCOMPARE(model.rowCount(), 5);
    model.removeRow(0);
    QCOMPARE(model.rowCount(), 4);
    // "b" has moved up from row 1 to row 0 and brought its user value 2 along.
    QCOMPARE(model.data(model.index(0), Qt::UserRole).toInt(), 2);
}

QTEST_MAIN(TestPopUpList)
#include "tst_popuplist.moc"
