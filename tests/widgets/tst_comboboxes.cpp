/*
 * Tests three combo box widgets: a search box with its own pop-up frame, the account list of the
 * login window, and a frame holding three boxes. For the search box, fill() adds rows whose text
 * and data follow from the row number, and the tests then compare the display field, the list
 * selection and the currentIndexChanged signal, which have to agree. Tests that open a pop-up
 * first show a parent window and wait until it is exposed, since visibility and screen positions
 * mean nothing before that.
 */
#include "CComboBoxFrame.h"
#include "CComboBoxLogin.h"
#include "CComboBoxSearchObject_200_30.h"
#include "CLineEdit.h"
#include "ComboItemWidget.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

class TestComboBoxes : public QObject
{
    Q_OBJECT

private slots:
    void searchPopUpHeight_data();
    void searchPopUpHeight();
    void searchPopUpToggles();
    void disabledBoxDoesNotOpen();
    void setCurrentIndexClamps_data();
    void setCurrentIndexClamps();
    void emptyBoxEmitsNothing();
    void insertItemClamps();
    void itemDataOfMissingRows();
    void popUpChoiceSelects();
    void loginComboDeleteAndSelect();
    void loginComboField();
    void comboFrameHoldsThreeBoxes();

private:
    static void fill(CComboBoxSearchObject_200_30& box, int rows);
};

// Row i gets the text "item i" and the data i * 10, so a test can work out both from an index: row
// 1 holds "item 1" and 10.
void TestComboBoxes::fill(CComboBoxSearchObject_200_30& box, int rows)
{
    for (int i = 0; i < rows; ++i)
        box.addItem(QStringLiteral("item %1").arg(i), i * 10);
}

// The height is 30 per row plus 38 for the search box: 3 rows give 90 + 38 = 128 and 10 rows give
// 300 + 38 = 338. More than 10 rows keep the height of 10, so with 25 the list has to scroll.
void TestComboBoxes::searchPopUpHeight_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("3 rows") << 3 << 128 << false;
    QTest::newRow("10 rows") << 10 << 338 << false;
    QTest::newRow("25 rows") << 25 << 338 << true;
}

void TestComboBoxes::searchPopUpHeight()
{
    QFETCH(int, rows);
    QFETCH(int, height);
    QFETCH(bool, scrolls);

    QWidget window;
    auto* box = new CComboBoxSearchObject_200_30(&window);
    box->move(20, 20);
    window.resize(300, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(box->size(), QSize(200, 30));
    fill(*box, rows);

    QTest::mouseClick(box->displayField(), Qt::LeftButton);
    CComboBoxPopFrame* popUp = box->popUp();
    QVERIFY(popUp->isVisible());
    QCOMPARE(popUp->height(), height);
    QCOMPARE(popUp->width(), 198);
    // The pop-up opens directly below the 30-pixel box in screen coordinates. It starts one pixel
    // in from the left and is 198 wide, so one pixel of the 200 stays free on both sides.
    QCOMPARE(popUp->pos(), box->mapToGlobal(QPoint(1, 30)));
    QCOMPARE(box->searchBox()->height(), 38);
    // The scroll bar gets its range when the list is laid out, which may happen after the pop-up
    // appears, so the check is retried. A maximum above 0 means that not all rows fit.
    QTRY_COMPARE(box->popUpList()->verticalScrollBar()->maximum() > 0, scrolls);
}

void TestComboBoxes::searchPopUpToggles()
{
    QWidget window;
    auto* box = new CComboBoxSearchObject_200_30(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // No rows: nothing opens.
    QTest::mouseClick(box->displayField(), Qt::LeftButton);
    QVERIFY(!box->popUp()->isVisible());

    fill(*box, 3);
    // The drop-down button and the display field work the same toggle: one opens the pop-up here
    // and the other closes it.
    QTest::mouseClick(box->dropDownButton(), Qt::LeftButton);
    QVERIFY(box->popUp()->isVisible());
    QTest::mouseClick(box->displayField(), Qt::LeftButton);
    QVERIFY(!box->popUp()->isVisible());

    box->on_showPopupData();
    QVERIFY(box->popUp()->isVisible());
    box->hidePopup();
    QVERIFY(!box->popUp()->isVisible());

    // The search field filters nothing.
    box->on_showPopupData();
    QTest::keyClicks(box->searchField(), "item 1");
    QCOMPARE(box->popUpList()->count(), 3);
}

void TestComboBoxes::disabledBoxDoesNotOpen()
{
    QWidget window;
    auto* box = new CComboBoxSearchObject_200_30(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The box gets rows first, because an empty one would stay closed even when enabled.
    fill(*box, 3);
    box->setEnabled(false);
    // Disabling the box reaches its child widgets, so the field that takes the click is disabled
    // too.
    QVERIFY(!box->displayField()->isEnabled());
    QTest::mouseClick(box->displayField(), Qt::LeftButton);
    QVERIFY(!box->popUp()->isVisible());
}

void TestComboBoxes::setCurrentIndexClamps_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("expected");
    // The box has 5 rows, so the valid indexes are 0 to 4. Anything from 5 up selects the first
    // row, not the last one; 5 itself catches an off-by-one in the limit.
    QTest::newRow("in range") << 3 << 3;
    QTest::newRow("last") << 4 << 4;
    QTest::newRow("past the end") << 7 << 0;
    QTest::newRow("row count") << 5 << 0;
}

void TestComboBoxes::setCurrentIndexClamps()
{
    QFETCH(int, index);
    QFETCH(int, expected);

    CComboBoxSearchObject_200_30 box;
    fill(box, 5);
    // Starts from row 1 so that the fall-back to row 0 is a real change. The spy is created
    // afterwards and does not count this call.
    box.setCurrentIndex(1);
    QSignalSpy changed(&box, &CComboBoxSearchObject_200_30::currentIndexChanged);
    box.setCurrentIndex(index);
    QCOMPARE(box.currentIndex(), expected);
    QCOMPARE(box.currentText(), QStringLiteral("item %1").arg(expected));
    QCOMPARE(box.displayField()->text(), QStringLiteral("item %1").arg(expected));
    // The list has to show exactly one selected row, the current one, with the earlier selection
    // gone.
    QCOMPARE(box.popUpList()->selectedItems().size(), 1);
    QCOMPARE(box.popUpList()->selectedItems().first(), box.popUpList()->item(expected));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), expected);

    // The same index again still reports.
    box.setCurrentIndex(expected);
    // This differs from QComboBox, which reports an index only when it changes.
    QCOMPARE(changed.count(), 2);
}

void TestComboBoxes::emptyBoxEmitsNothing()
{
    CComboBoxSearchObject_200_30 box;
    QSignalSpy changed(&box, &CComboBoxSearchObject_200_30::currentIndexChanged);
    box.setCurrentIndex(0);
    box.setCurrentIndex(3);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(box.currentIndex(), -1);
    QCOMPARE(box.currentText(), QString());

    // A negative index (Return with nothing current) changes nothing either.
    fill(box, 2);
    box.setCurrentIndex(1);
    box.setCurrentIndex(-1);
    // The one signal comes from selecting row 1, so adding rows emitted nothing. An index of -1 is
    // ignored, while one past the end falls back to row 0.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(box.currentIndex(), 1);
}

void TestComboBoxes::insertItemClamps()
{
    CComboBoxSearchObject_200_30 box;
    fill(box, 5);
    // Positions are limited to the rows present: -3 becomes 0, and 99 appends at row 6. Inserting
    // "middle" at row 3 then pushes "back" to row 7, the last of 8.
    box.insertItem(-3, "front", 1);
    box.insertItem(99, "back", 2);
    box.insertItem(3, "middle");
    QCOMPARE(box.count(), 8);
    QCOMPARE(box.popUpList()->item(0)->text(), QStringLiteral("front"));
    QCOMPARE(box.itemData(0).toInt(), 1);
    QCOMPARE(box.popUpList()->item(3)->text(), QStringLiteral("middle"));
    QCOMPARE(box.popUpList()->item(7)->text(), QStringLiteral("back"));

    box.addItems({ "x", "y" });
    QCOMPARE(box.count(), 10);
    // Rows added as plain texts carry no data, so their value is an invalid QVariant.
    QVERIFY(!box.itemData(8).isValid());
    box.clear();
    QCOMPARE(box.count(), 0);
}

void TestComboBoxes::itemDataOfMissingRows()
{
    CComboBoxSearchObject_200_30 box;
    fill(box, 2);
    QCOMPARE(box.itemData(1).toInt(), 10);
    box.setItemData(1, "ten");
    QCOMPARE(box.itemData(1).toString(), QStringLiteral("ten"));
    // A role given explicitly is stored beside the default one and can be read back on its own.
    box.setItemData(1, "label", Qt::ToolTipRole);
    QCOMPARE(box.itemData(1, Qt::ToolTipRole).toString(), QStringLiteral("label"));

    QVERIFY(!box.itemData(2).isValid());
    QVERIFY(!box.itemData(-1).isValid());
    // Setting data on a row that does not exist is ignored and does not create the row.
    box.setItemData(5, "nothing");
    QCOMPARE(box.count(), 2);
}

void TestComboBoxes::popUpChoiceSelects()
{
    QWidget window;
    auto* box = new CComboBoxSearchObject_200_30(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    fill(*box, 4);
    box->on_showPopupData();
    QVERIFY(QTest::qWaitForWindowExposed(box->popUp()));
    QSignalSpy changed(box, &CComboBoxSearchObject_200_30::currentIndexChanged);

    CPopUpListWidget* list = box->popUpList();
    // The click goes to the viewport because an item view receives its mouse events there, and
    // visualItemRect() uses the viewport's coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
    QVERIFY(!box->popUp()->isVisible());
    // Choosing a row by mouse must report once, even though it changes the selection, the field
    // and the pop-up together.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 2);
    QCOMPARE(box->displayField()->text(), QStringLiteral("item 2"));
}

void TestComboBoxes::loginComboDeleteAndSelect()
{
    QWidget window;
    auto* combo = new CComboBoxLogin(&window);
    combo->resize(312, 46);
    window.resize(400, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    combo->insertAccount(0, "13800000001");
    combo->insertAccount(1, "13800000002");
    // Inserting at row 1 again moves the account ending in 2 down, so the order is now 1, 3, 2.
    combo->insertAccount(1, "13800000003");
    QListWidget* list = combo->listWidget();
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->item(0)->background().color(), QColor("#666666"));

    // Looks the row widget up anew on each call, since row numbers shift when an account is
    // deleted.
    auto itemWidget = [list](int row) { return qobject_cast<ComboItemWidget*>(list->itemWidget(list->item(row))); };
    QCOMPARE(itemWidget(1)->text(), QStringLiteral("13800000003"));

    combo->showPopup();
    // The delete button checks below depend on this: a child of a hidden list is never visible.
    QTRY_VERIFY(list->isVisible());

    // Pointing at a row shows its delete button; leaving hides it.
    ComboItemWidget* row = itemWidget(2);
    QVERIFY(!row->deleteButton()->isVisible());
    // The events are sent directly to the row, so the result does not depend on where the real
    // mouse pointer is.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(row, &enter);
    QVERIFY(row->deleteButton()->isVisible());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row, &leave);
    QVERIFY(!row->deleteButton()->isVisible());

    // Delete removes the row and tells the login window.
    QSignalSpy deleted(combo, &CComboBoxLogin::sgDeleteItem);
    // The button was hidden by the leave event and has to be shown again before it can be clicked.
    // The row is not used after the click, because its list entry is removed.
    QApplication::sendEvent(row, &enter);
    QTest::mouseClick(row->deleteButton(), Qt::LeftButton);
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(deleted.at(0).at(0).toString(), QStringLiteral("13800000002"));
    QCOMPARE(list->count(), 2);

    // An account that is not in the list neither removes a row nor emits the signal.
    combo->onDeleteItem("not there");
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(list->count(), 2);

    // A click on an account's text fills the field and closes the list.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QSignalSpy selected(combo, qOverload<const QString&>(&QComboBox::currentIndexChanged));
    QT_WARNING_POP
    ComboItemWidget* first = itemWidget(0);
    QTest::mouseClick(first->textLabel(), Qt::LeftButton);
    QCOMPARE(combo->field()->text(), QStringLiteral("13800000001"));
    // More than one change may be reported on the way, so the test relies on the last one.
    QVERIFY(selected.count() >= 1);
    QCOMPARE(selected.last().at(0).toString(), QStringLiteral("13800000001"));
    QTRY_VERIFY(!list->isVisible());
}

void TestComboBoxes::loginComboField()
{
    CComboBoxLogin combo;
    QVERIFY(combo.isEditable());
    QCOMPARE(combo.lineEdit(), combo.field());
    QCOMPARE(combo.field()->rememberedPlaceholder(), QStringLiteral("请输入帐号/手机号"));
    // The 24-pixel icon is centred for a box 46 high, as used in the test above: 11 + 24 + 11 =
    // 46.
    QCOMPARE(combo.phoneIcon()->geometry(), QRect(10, 11, 24, 24));
    QVERIFY(combo.phoneIcon()->styleSheet().contains("phone_normal.png"));
    // The combo box opens its own list widget as the pop-up view, which is what lets rows carry
    // widgets with a delete button.
    QCOMPARE(combo.view(), combo.listWidget());
}

void TestComboBoxes::comboFrameHoldsThreeBoxes()
{
    CComboBoxFrame frame;
    QVERIFY(frame.autoFillBackground());
    for (auto* combo : { frame.first(), frame.second(), frame.third() }) {
        QCOMPARE(combo->parentWidget(), &frame);
        QCOMPARE(combo->height(), 30);
        QCOMPARE(combo->listWidget()->styleSheet(), QString::fromLatin1(qss_combobox_ffffff));
        QCOMPARE(combo->view(), combo->listWidget());
    }
    frame.first()->addItem("a");
    // The item is added through the combo box and counted in the list widget, which shows that
    // both work on the same model.
    QCOMPARE(frame.first()->listWidget()->count(), 1);
}

QTEST_MAIN(TestComboBoxes)
#include "tst_comboboxes.moc"
