/*
 * Checks in-place editing of table cells: which columns open an editor, how an edit ends, and how
 * a pop-up list or table supplies a value. ChoiceTable overrides the hooks for creating an editor,
 * filtering its pop-up and taking the finished text, and records what reaches them. A test picks
 * the pop-up kind, sets the current cell, calls beginEdit() and sends keys or clicks to the
 * editor, then reads the cell and the record. The last two tests use neither table nor window: one
 * covers row handling and flags in the abstract model, the other swaps the layout of the pop-up's
 * frame.
 */
#include "CHVAbstractTableModel.h"
#include "CHVCellEditor.h"
#include "CHVCellEditorFrame.h"
#include "CHVEditTable.h"
#include "CHVTriggerFrame.h"
#include "CPopListWidget.h"
#include "CPopTableWidget.h"

#include <QAbstractItemModelTester>
#include <QDoubleValidator>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Indexes 0 to 6. The tests use kColumns - 1 as the last column, where Tab and Return change rows.
constexpr int kColumns = 7;

// A table whose first column offers a list of choices; it records what each
// finished edit handed over.
class ChoiceTable : public CHVEditTable
{
public:
    ChoiceTable()
    {
        setColumnCount(kColumns);
        setRowCount(2);
    }

    // Chooses the editor when an edit begins, so withList or withTable must be set before
    // beginEdit(). Other columns, and column 0 with both flags off, get the base class's choice.
    // The list takes precedence if both flags are set.
    CHVCellEditor* newEditor(int column) override
    {
        if (column == 0 && withList) {
            // The last argument is the trigger length, the number of typed characters needed
            // before the pop-up opens.
            CHVCellEditor* editor = newPopListEditor({ "apple", "apricot", "banana" }, 1);
            editor->setPopHeight(80);
            return editor;
        }
        if (column == 0 && withTable)
            return newPopTableEditor({ "name", "price" }, nullptr, 0);
        return CHVEditTable::newEditor(column);
    }

    // popRow is the row chosen in the pop-up, or -1 when the text was typed. It is recorded first,
    // then the base class writes the cell.
    void onEndEditSetData(int row, int column, const QString& text, int popRow) override
    {
        lastPopRow = popRow;
        CHVEditTable::onEndEditSetData(row, column, text, popRow);
    }

    // Logs the request as "column:text" and narrows a list pop-up to the items starting with that
    // text. Items are hidden, not removed, so their row numbers stay the same; an empty text shows
    // them all.
    void doFilterPopup(int column, const QString& text, CHVCellEditor* editor) override
    {
        filterCalls << QStringLiteral("%1:%2").arg(column).arg(text);
        // The cast gives null for a table pop-up, which is then logged but not filtered.
        if (auto* list = qobject_cast<CPopListWidget*>(editor->getPopWidget())) {
            for (int i = 0; i < list->count(); ++i)
                list->item(i)->setHidden(!list->item(i)->text().startsWith(text));
        }
    }

    bool withList = false;
    bool withTable = false;
    // Starts at -2, a value apart from both -1 for typed text and a real row, so it shows that no
    // edit has finished yet.
    int lastPopRow = -2;
    QStringList filterCalls;
};

// The window that holds the table reports clicks on itself.
struct Window
{
    Window()
    {
        frame.resize(800, 400);
        auto* layout = new QVBoxLayout(&frame);
        // The bottom margin leaves a strip of 60 pixels that belongs to the window itself: y from
        // 340 to 399 in a frame 400 high. Clicks outside the table are aimed there.
        layout->setContentsMargins(0, 0, 0, 60);
        table = new ChoiceTable;
        // Adding the table to the layout makes the frame its parent, so it is deleted with the
        // frame and the pointer below does not own it.
        layout->addWidget(table);
        frame.show();
        frame.activateWindow();
    }

    CHVTriggerFrame frame;
    ChoiceTable* table = nullptr;
};

// Gives null both for a cell without a widget and for one holding some other kind of widget.
CHVCellEditor* editorAt(CHVEditTable* table, int row, int column)
{
    return qobject_cast<CHVCellEditor*>(table->cellWidget(row, column));
}

void doubleClick(CHVEditTable* table, int row, int column)
{
    // visualRect() works in viewport coordinates, which is why the clicks go to the viewport and
    // not to the table.
    const QRect cell = table->visualRect(table->model()->index(row, column));
    // The view takes a double click only after a press on the same cell.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

} // namespace

class TestCHVEditTable : public QObject
{
    Q_OBJECT

private slots:
    void doubleClickEditsSomeColumns_data();
    void doubleClickEditsSomeColumns();
    void typingStartsEditing();
    void returnAndTabMoveOn();
    void escapeKeepsTheCell();
    void clickOnWindowEndsEditAtOnce();
    void popupListChoosesAnItem();
    void popupWaitsForTriggerLength();
    void popupTable();
    void modelRowsAndFlags();
    void frameLayoutCanBeReplaced();
};

// Columns 0, 3 and 4 accept editing; the empty validator string means that the editor must have
// none.
void TestCHVEditTable::doubleClickEditsSomeColumns_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("edits");
    QTest::addColumn<QString>("validator");

    QTest::newRow("0") << 0 << true << QString();
    QTest::newRow("1") << 1 << false << QString();
    QTest::newRow("2") << 2 << false << QString();
    QTest::newRow("3 price") << 3 << true << "double";
    QTest::newRow("4 quantity") << 4 << true << "int";
    QTest::newRow("5") << 5 << false << QString();
    QTest::newRow("last") << kColumns - 1 << false << QString();
}

void TestCHVEditTable::doubleClickEditsSomeColumns()
{
    QFETCH(int, column);
    QFETCH(bool, edits);
    QFETCH(QString, validator);

    Window window;
    QVERIFY(QTest::qWaitForWindowExposed(&window.frame));
    // The table takes ownership of the item. Its text lets the test see that the editor starts
    // from the cell's content.
    window.table->setItem(1, column, new QTableWidgetItem("old"));
    QSignalSpy doubleClicks(window.table, &QTableWidget::cellDoubleClicked);
    doubleClick(window.table, 1, column);
    QCOMPARE(doubleClicks.count(), 1);

    CHVCellEditor* editor = editorAt(window.table, 1, column);
    QCOMPARE(editor != nullptr, edits);
    // A column that refuses editing has nothing more to check.
    if (!editor)
        return;
    QCOMPARE(window.table->currentEditor(), editor);
    // The existing text is shown as it is, even in columns 3 and 4, whose validators would not
    // accept "old" as typed input.
    QCOMPARE(editor->text(), QStringLiteral("old"));
    QCOMPARE(editor->row(), 1);
    QCOMPARE(editor->column(), column);
    QCOMPARE(editor->ownTable(), static_cast<CHVEditTable*>(window.table));
    if (validator == "double") {
        auto* v = qobject_cast<const QDoubleValidator*>(editor->validator());
        QVERIFY(v);
        QCOMPARE(v->bottom(), 0.0);
        QCOMPARE(v->decimals(), 2);
    } else if (validator == "int") {
        auto* v = qobject_cast<const QIntValidator*>(editor->validator());
        QVERIFY(v);
        QCOMPARE(v->bottom(), 0);
    } else {
        QVERIFY(!editor->validator());
    }
}

void TestCHVEditTable::typingStartsEditing()
{
    Window window;
    QVERIFY(QTest::qWaitForWindowExposed(&window.frame));
    // Column 1 does not allow editing, so a key press there must leave the table without an
    // editor.
    window.table->setCurrentCell(0, 1);
    QTest::keyClick(window.table, Qt::Key_X);
    QVERIFY(!window.table->currentEditor());

    window.table->setCurrentCell(0, 0);
    QTest::keyClick(window.table, Qt::Key_X);
    QVERIFY(editorAt(window.table, 0, 0));
    // The editor is the cell's widget.
    QCOMPARE(window.table->currentEditor(), editorAt(window.table, 0, 0));
}

void TestCHVEditTable::returnAndTabMoveOn()
{
    Window window;
    QVERIFY(QTest::qWaitForWindowExposed(&window.frame));
    ChoiceTable* table = window.table;

    table->setCurrentCell(0, 0);
    // beginEdit() works on the current cell, so that has to be set first.
    table->beginEdit();
    CHVCellEditor* editor = table->currentEditor();
    QVERIFY(editor);
    QTest::keyClicks(editor, "a1");
    QTest::keyClick(editor, Qt::Key_Tab);
    // The cell had no item before the edit; ending it has to create one, or item() would return
    // null here.
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("a1"));
    QCOMPARE(table->item(0, 0)->toolTip(), QStringLiteral("a1"));
    QCOMPARE(table->lastPopRow, -1);
    QVERIFY(!table->currentEditor());
    QVERIFY(!table->cellWidget(0, 0));
    // Moving on goes to the next column even if it is not editable: column 1 becomes current but
    // opens no editor.
    QCOMPARE(table->currentColumn(), 1);

    table->setCurrentCell(1, 4);
    table->beginEdit();
    editor = table->currentEditor();
    QTest::keyClicks(editor, "12");
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(table->item(1, 4)->text(), QStringLiteral("12"));
    QCOMPARE(table->currentRow(), 1);
    QCOMPARE(table->currentColumn(), 5);

    // From the last column of the last row Return appends a row, Tab does not.
    table->onTab(1, kColumns - 1);
    QCOMPARE(table->rowCount(), 2);
    table->onReturn(1, kColumns - 1);
    QCOMPARE(table->rowCount(), 3);
    // The appended row is index 2, and the current cell moves to its first column.
    QCOMPARE(table->currentRow(), 2);
    QCOMPARE(table->currentColumn(), 0);
    table->onTab(1, kColumns - 1);
    QCOMPARE(table->currentRow(), 2);
    QCOMPARE(table->currentColumn(), 0);
}

void TestCHVEditTable::escapeKeepsTheCell()
{
    Window window;
    QVERIFY(QTest::qWaitForWindowExposed(&window.frame));
    ChoiceTable* table = window.table;
    table->setItem(0, 3, new QTableWidgetItem("1.50"));
    table->setCurrentCell(0, 3);
    table->beginEdit();
    CHVCellEditor* editor = table->currentEditor();
    // A QPointer turns null when its object is destroyed, so the test can tell an editor that was
    // let go from one that was deleted.
    QPointer<CHVCellEditor> watch(editor);
    editor->setText("9.99");
    QTest::keyClick(editor, Qt::Key_Escape);
    QCOMPARE(table->item(0, 3)->text(), QStringLiteral("1.50"));
    // The table forgets the editor at once, although the object may still exist until the event
    // loop runs.
    QVERIFY(!table->currentEditor());
    // The view disposes of the editor later.
    QTRY_VERIFY(watch.isNull());
}

void TestCHVEditTable::clickOnWindowEndsEditAtOnce()
{
    Window window;
    QVERIFY(QTest::qWaitForWindowExposed(&window.frame));
    ChoiceTable* table = window.table;
    table->setCurrentCell(1, 0);
    table->beginEdit();
    QPointer<CHVCellEditor> editor(table->currentEditor());
    QVERIFY(editor);
    editor->setText("typed");

    // A click on the window's own area below the table.
    QTest::mouseClick(&window.frame, Qt::LeftButton, Qt::NoModifier, QPoint(400, 380));
    // Checked without waiting: the editor must be gone by the time the click returns, unlike after
    // Escape. The typed text must still have reached the cell.
    QVERIFY(editor.isNull());
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("typed"));
    QVERIFY(!table->currentEditor());

    // The next edit is disposed of the usual way again.
    table->setCurrentCell(0, 0);
    table->beginEdit();
    QPointer<CHVCellEditor> second(table->currentEditor());
    QTest::keyClick(second, Qt::Key_Escape);
    // The editor has to survive its own key event here; the waiting check after it lets the event
    // loop run and delete it.
    QVERIFY(!second.isNull());
    QTRY_VERIFY(second.isNull());
}

void TestCHVEditTable::popupListChoosesAnItem()
{
    Window window;
    QVERIFY(QTest::qWaitForWindowExposed(&window.frame));
    ChoiceTable* table = window.table;
    table->withList = true;
    table->setCurrentCell(0, 0);
    table->beginEdit();
    CHVCellEditor* editor = table->currentEditor();
    QVERIFY(editor);
    auto* list = qobject_cast<CPopListWidget*>(editor->getPopWidget());
    QVERIFY(list);
    QCOMPARE(list->objectName(), QStringLiteral("list"));
    QCOMPARE(list->count(), 3);
    // Trigger length 1: nothing pops up for the empty text.
    QVERIFY(!editor->popFrame() || !editor->popFrame()->isVisible());

    QTest::keyClicks(editor, "ap");
    CHVCellEditorFrame* frame = editor->popFrame();
    QVERIFY(frame);
    QVERIFY(frame->isVisible());
    // One call per typed character, and none for the empty text at the start, because the filter
    // waits for the trigger length as well.
    QCOMPARE(table->filterCalls, QStringList({ "0:a", "0:ap" }));
    // Below the editor, at least as wide as it.
    QCOMPARE(frame->geometry().topLeft(), editor->mapToGlobal(QPoint(0, editor->height())));
    QVERIFY(frame->width() >= editor->width());
    // The height comes from setPopHeight(80) in newEditor(), not from the number of choices.
    QCOMPARE(frame->height(), 80);

    // A click on the second choice takes its text.
    const QRect second = list->visualItemRect(list->item(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    // "ap" leaves apple and apricot showing, so the second visible choice is also list row 1.
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("apricot"));
    QCOMPARE(table->lastPopRow, 1);
    QVERIFY(!table->currentEditor());
    QVERIFY(!frame->isVisible());
}

void TestCHVEditTable::popupWaitsForTriggerLength()
{
    Window window;
    QVERIFY(QTest::qWaitForWindowExposed(&window.frame));
    ChoiceTable* table = window.table;
    table->withList = true;
    table->setCurrentCell(0, 0);
    table->beginEdit();
    CHVCellEditor* editor = table->currentEditor();
    // Replaces the length of 1 given at creation. It applies to this editor, so a later edit
    // starts with 1 again.
    editor->setTriggerLength(2);
    QTest::keyClicks(editor, "b");
    // The frame is created on first use: below the trigger length there is no frame at all, not a
    // hidden one.
    QVERIFY(!editor->popFrame());
    QTest::keyClicks(editor, "a");
    QVERIFY(editor->popFrame() && editor->popFrame()->isVisible());
    QTest::keyClick(editor, Qt::Key_Backspace);
    // Going from "ba" back to "b" falls below the trigger length. The frame is hidden but kept, so
    // it can be checked without a null test.
    QVERIFY(!editor->popFrame()->isVisible());

    // Down in the open pop-up selects its first choice; Return there takes it.
    QTest::keyClicks(editor, "a");
    QVERIFY(editor->popFrame()->isVisible());
    QTest::keyClick(editor, Qt::Key_Down);
    auto* list = qobject_cast<CPopListWidget*>(editor->getPopWidget());
    // Rows count hidden items as well. The filter "ba" leaves banana showing, yet Down lands on
    // row 0, apple, and Return then takes that.
    QCOMPARE(list->currentRow(), 0);
    QVERIFY(list->item(0)->isSelected());
    QSignalSpy returns(list, &CPopListWidget::popReturnKey);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(returns.count(), 1);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("apple"));
    QCOMPARE(table->lastPopRow, 0);
}

void TestCHVEditTable::popupTable()
{
    Window window;
    QVERIFY(QTest::qWaitForWindowExposed(&window.frame));
    ChoiceTable* table = window.table;
    table->withTable = true;
    table->setCurrentCell(0, 0);
    table->beginEdit();
    CHVCellEditor* editor = table->currentEditor();
    auto* pop = qobject_cast<CPopTableWidget*>(editor->getPopWidget());
    QVERIFY(pop);
    QCOMPARE(pop->objectName(), QStringLiteral("table"));
    QCOMPARE(pop->columnCount(), 2);
    QCOMPARE(pop->horizontalHeaderItem(1)->text(), QStringLiteral("price"));
    QVERIFY(pop->verticalHeader()->isHidden());
    QCOMPARE(pop->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(editor->popSize(), QSize(440, 31));
    // No rows: the pop-up stays hidden even with trigger length 0.
    QVERIFY(editor->popFrame());
    QVERIFY(!editor->popFrame()->isVisible());

    pop->setRowCount(3);
    editor->selectPopRow(2);
    QCOMPARE(pop->currentRow(), 2);
    editor->selectPopRow(7);
    QVERIFY(pop->selectedItems().isEmpty());

    QSignalSpy up(pop, &CPopTableWidget::popUpKey);
    // From the first row there is nowhere further up, so the key is reported through the signal,
    // once.
    pop->setCurrentCell(0, 0);
    QTest::keyClick(pop, Qt::Key_Up);
    QCOMPARE(up.count(), 1);

    editor->onPopReturnKey(2);
    // Row 2 holds no items, but its number still has to be passed on when the edit ends.
    QCOMPARE(table->lastPopRow, 2);
}

void TestCHVEditTable::modelRowsAndFlags()
{
    class Model : public CHVAbstractTableModel
    {
    public:
        explicit Model(const QFont& font)
            : CHVAbstractTableModel(font)
        {
            // The column count comes from the headers, so two labels make a model with two
            // columns.
            m_headers = QStringList({ "a", "b" });
        }
    };
    QFont font;
    font.setPixelSize(13);
    Model model(font);
    // Watches the model through all the changes below and reports broken signals or indexes as
    // test failures.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    model.InsertItem({ "1", "x" });
    model.InsertItemfront({ "0", "y" });
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(inserted.count(), 2);
    // The second argument of rowsInserted is the first new row: 0 shows that the item went in at
    // the front, not at the end.
    QCOMPARE(inserted.at(1).at(1).toInt(), 0);

    // A plain index is good only until rows change, so it is not used after DelItem() below.
    const QModelIndex second = model.index(1, 1);
    QCOMPARE(model.data(second, CHVAbstractTableModel::FlagRole).toBool(), false);
    QVERIFY(model.setData(second, true, CHVAbstractTableModel::FlagRole));
    // Set through column 1 and read through column 0: the flag belongs to the row, not to a single
    // cell.
    QCOMPARE(model.data(model.index(1, 0), CHVAbstractTableModel::FlagRole).toBool(), true);
    QCOMPARE(changed.count(), 1);
    QVERIFY(!model.setData(second, false, Qt::EditRole));
    QVERIFY(!model.setData(QModelIndex(), true, CHVAbstractTableModel::FlagRole));
    QCOMPARE(model.data(second, Qt::FontRole).value<QFont>().pixelSize(), 13);
    // The abstract model hands out the font and the flag but no cell text, even though the row was
    // given some.
    QVERIFY(!model.data(second, Qt::DisplayRole).isValid());
    QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("b"));
    QVERIFY(!model.headerData(2, Qt::Horizontal, Qt::DisplayRole).isValid());
    QVERIFY(!model.headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());

    model.DelItem(5);
    // A row out of range is ignored without a signal; a false rowsRemoved would upset attached
    // views.
    QCOMPARE(removed.count(), 0);
    model.DelItem(0);
    QCOMPARE(model.rowCount(), 1);
    // The flag went with its row.
    QCOMPARE(model.data(model.index(0, 0), CHVAbstractTableModel::FlagRole).toBool(), true);

    model.InsertItems({ { "a", "b" }, { "c", "d" }, { "e", "f" } });
    // InsertItems() replaces the content: three rows, not the remaining one plus three, and the
    // old flag is gone too.
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.data(model.index(0, 0), CHVAbstractTableModel::FlagRole).toBool(), false);
    changed.clear();
    model.UpdateItems();
    QCOMPARE(changed.count(), 1);
    // One signal covers the whole model; its second argument is the bottom-right cell, row 2 and
    // column 1 here.
    QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(2, 1));
    model.DelItems();
    QCOMPARE(model.rowCount(), 0);
    changed.clear();
    model.UpdateItems();
    // An empty model has no valid corner cells to report, so no signal is sent.
    QCOMPARE(changed.count(), 0);
}

void TestCHVEditTable::frameLayoutCanBeReplaced()
{
    CHVCellEditorFrame frame;
    auto* first = new QLabel(QStringLiteral("first"));
    frame.addWidget2Layout(first);
    QCOMPARE(first->parentWidget(), &frame);

    auto* layout = new QVBoxLayout;
    // A distinct spacing, so the position check at the end shows that the new layout is really in
    // use.
    layout->setSpacing(7);
    frame.setLayout(layout);
    // A plain QWidget keeps its old layout when given a second one; this frame has to accept the
    // replacement.
    QCOMPARE(frame.layout(), layout);

    // What was placed moves along; later widgets go into the new layout.
    auto* second = new QLabel(QStringLiteral("second"));
    frame.addWidget2Layout(second);
    QCOMPARE(layout->count(), 2);
    QCOMPARE(layout->itemAt(0)->widget(), first);
    QCOMPARE(layout->itemAt(1)->widget(), second);
    QCOMPARE(second->parentWidget(), &frame);

    frame.resize(120, 80);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // bottom() is the last row inside the rectangle, hence the + 1 before the spacing of 7. A
    // first label covering y 10 to 29 would put the second at 37.
    QTRY_COMPARE(second->geometry().top(), first->geometry().bottom() + 1 + 7);
}

QTEST_MAIN(TestCHVEditTable)
#include "tst_chvedittable.moc"
