/*
 * Tests the text and table views: searching and marking in TGPlainTextEdit, column widths, row
 * heights, selection and cursor handling in CTableView and CYellowTableView, and the length limit
 * and placeholder of CTextEdit. Search results are read from the text layout, because marks are
 * formatting laid over the text and do not alter it. Mouse and focus events are mostly sent
 * directly to the widgets, so their effects can be checked at once. Where a delegate places
 * buttons, the view has to be shown and painted before their positions can be asked for.
 */
#include "CDelItemDelegate.h"
#include "CFriendDataBaseModel.h"
#include "CHVMessageBox.h"
#include "CInputEdit.h"
#include "CStyledItemDelegate.h"
#include "CTableView.h"
#include "CTextEdit.h"
#include "CYellowTableView.h"
#include "Highlighter.h"
#include "TGPlainTextEdit.h"
#include "WhenBoxShown.h"

#include <QAction>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

namespace {

// Returns the start and length of each marked range in one block. A highlighter puts its formats
// in the block's layout, not in the document's own character formats, so they are read from there.
QList<QPair<int, int>> marksOf(const TGPlainTextEdit& view, int blockNumber)
{
    QList<QPair<int, int>> marks;
    const QTextBlock block = view.document()->findBlockByNumber(blockNumber);
    const QVector<QTextLayout::FormatRange> ranges = block.layout()->formats();
    for (const QTextLayout::FormatRange& range : ranges) {
        // Only a yellow background counts as a mark; ranges in the plain black on white format are
        // skipped.
        if (range.format.background().color() == QColor(Qt::yellow))
            marks.append({ range.start, range.length });
    }
    return marks;
}

// Adds up the marks of all blocks, so a match beyond the first line is counted as well.
int markCount(const TGPlainTextEdit& view)
{
    int count = 0;
    for (int i = 0; i < view.document()->blockCount(); ++i)
        count += marksOf(view, i).size();
    return count;
}

void key(QWidget* target, Qt::Key k, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(target, k, modifiers);
}

using Pairs = QList<QPair<int, int>>;

// Sent straight to the viewport: the same on every platform plug-in.
void moveOver(QWidget* viewport, const QPoint& pos)
{
    QMouseEvent event(QEvent::MouseMove, pos, viewport->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

// A table of columns by rows of empty cells.
class GridModel : public CFriendDataBaseModel
{
public:
    // The columns come from the headers, as the rows are appended without any cells: a row of
    // GridModel(5, 3) still has three indexes, which rowSelection relies on.
    GridModel(int rows, int columns)
    {
        for (int column = 0; column < columns; ++column)
            m_headers.append(QString::number(column));
        for (int row = 0; row < rows; ++row)
            appendRowData(QStringList());
    }
};

} // namespace

class TestTextViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void findMarksEveryOccurrence_data();
    void findMarksEveryOccurrence();
    void markFormat();
    void newSearchRemovesOldMarks();
    void missingKeywordWarns();
    void blankKeywordOnlyClears();
    void shortcutsNeedExactlyControl();
    void barStaysTopRight();
    void contextMenuFollowsState();

    void sharedColumnWidths_data();
    void sharedColumnWidths();
    void rowHeightsLiveInTheModel();
    void rowSelection();
    void delegateStatesAndCursor();
    void yellowTableCursor();

    void textEditCutsAtTheCursor_data();
    void textEditCutsAtTheCursor();
    void textEditPlaceholder();
};

void TestTextViews::initTestCase()
{
    // Static members, so setting them once holds for every test in the run.
    CHVMessageBox::m_gWidth = 360;
    CHVMessageBox::m_gHeight = 254;
}

void TestTextViews::findMarksEveryOccurrence_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<Pairs>("firstBlock");
    QTest::addColumn<int>("total");

    // The first line has the word at 0 to 2 and again at 7 to 9, after two characters and two
    // spaces. The third match is on the second line, so it appears only in the total.
    QTest::newRow("several") << "刹车片 机油 刹车片\n刹车片"
                             << "刹车片" << Pairs { { 0, 3 }, { 7, 3 } } << 3;
    // After the match at 0 to 1 the search goes on at 2, where a single character is left.
    QTest::newRow("overlapping run marked once") << "aaa"
                                                 << "aa" << Pairs { { 0, 2 } } << 1;
    QTest::newRow("case matters") << "Oil oil OIL"
                                  << "oil" << Pairs { { 4, 3 } } << 1;
    // The spaces around the keyword are dropped before searching, so the mark starts at 2 and is 6
    // long, not 9.
    QTest::newRow("keyword trimmed") << "a filter b"
                                     << "  filter " << Pairs { { 2, 6 } } << 1;
    // Taken as a pattern, the dot would match "xzy" too and give two marks.
    QTest::newRow("regex characters are literal") << "x.y xzy"
                                                  << "x.y" << Pairs { { 0, 3 } } << 1;
}

void TestTextViews::findMarksEveryOccurrence()
{
    QFETCH(QString, text);
    QFETCH(QString, keyword);
    // The alias keeps the comma of QPair<int, int> away from the macro, which would read it as
    // separating arguments.
    QFETCH(Pairs, firstBlock);
    QFETCH(int, total);

    TGPlainTextEdit view;
    view.setPlainText(text);
    view.keywordEdit()->setText(keyword);
    // Goes through the button, while other tests call findText() directly or press Return in the
    // keyword field; all three start the same search.
    view.findButton()->click();
    QCOMPARE(marksOf(view, 0), firstBlock);
    QCOMPARE(markCount(view), total);
}

void TestTextViews::markFormat()
{
    TGPlainTextEdit view;
    view.setPlainText(QStringLiteral("find me"));
    view.show();
    view.findDlgShow();
    view.keywordEdit()->setText(QStringLiteral("me"));
    QTest::keyClick(view.keywordEdit(), Qt::Key_Return);
    // The search leaves the text as it was.
    QCOMPARE(view.toPlainText(), QStringLiteral("find me"));
    const QTextBlock block = view.document()->firstBlock();
    const QVector<QTextLayout::FormatRange> ranges = block.layout()->formats();
    // Just one range: the text outside the match gets no format at all.
    QCOMPARE(ranges.size(), 1);
    QCOMPARE(ranges.at(0).format.foreground().color(), QColor(Qt::red));
    // Weights are on the 0 to 99 scale of QFont, where 75 is bold and 50 is normal.
    QCOMPARE(ranges.at(0).format.fontWeight(), 75);
    QCOMPARE(ranges.at(0).format.background().color(), QColor(Qt::yellow));

    // Changing the format does not repaint existing marks; rehighlight() applies it to the blocks.
    // The block still has a range, but now in black on white.
    view.highlighter()->setPlainFormat();
    view.highlighter()->rehighlight();
    const QTextLayout::FormatRange plain = view.document()->firstBlock().layout()->formats().at(0);
    QCOMPARE(plain.format.foreground().color(), QColor(Qt::black));
    QCOMPARE(plain.format.fontWeight(), 50);
    QCOMPARE(plain.format.background().color(), QColor(Qt::white));
}

void TestTextViews::newSearchRemovesOldMarks()
{
    TGPlainTextEdit view;
    view.setPlainText(QStringLiteral("alpha beta alpha"));
    view.keywordEdit()->setText(QStringLiteral("alpha"));
    view.findText();
    QCOMPARE(markCount(view), 2);
    view.keywordEdit()->setText(QStringLiteral("beta"));
    view.findText();
    // Both marks on alpha are gone, and beta starts at 6 with length 4. The extra parentheses
    // protect the commas from the macro.
    QCOMPARE(marksOf(view, 0), (Pairs { { 6, 4 } }));
    QCOMPARE(view.highlighter()->keyword(), QStringLiteral("beta"));
}

void TestTextViews::missingKeywordWarns()
{
    TGPlainTextEdit view;
    view.setPlainText(QStringLiteral("alpha beta"));
    view.keywordEdit()->setText(QStringLiteral("alpha"));
    view.findText();
    QCOMPARE(markCount(view), 1);

    QStringList shown;
    // Has to be set up before the search, because findText() does not return while the box is
    // open. The callback collects the texts and closes the box; if no box appeared, the list would
    // stay empty and the checks below would fail.
    whenBoxShown([&](QDialog* box) {
        shown = labelTexts(box);
        box->close();
    });
    view.keywordEdit()->setText(QStringLiteral("gamma"));
    view.findText();
    QVERIFY2(shown.contains(QStringLiteral("未找到该关键字")), qPrintable(shown.join('|')));
    QVERIFY(shown.contains(QStringLiteral("查询失败")));
    // A search without a match still removes the mark that alpha had left.
    QCOMPARE(markCount(view), 0);
}

void TestTextViews::blankKeywordOnlyClears()
{
    TGPlainTextEdit view;
    view.setPlainText(QStringLiteral("alpha"));
    view.keywordEdit()->setText(QStringLiteral("alpha"));
    view.findText();
    QCOMPARE(markCount(view), 1);
    // A box here would block the test: none may appear.
    view.keywordEdit()->setText(QStringLiteral("   "));
    // Trimming leaves an empty keyword, so the search stops after removing the old mark.
    view.findText();
    QCOMPARE(markCount(view), 0);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void TestTextViews::shortcutsNeedExactlyControl()
{
    TGPlainTextEdit view;
    view.setPlainText(QStringLiteral("some text"));
    view.show();
    QVERIFY(view.findBar()->isHidden());

    // An additional modifier makes it a different shortcut, so the bar stays closed.
    key(&view, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(view.findBar()->isHidden());
    key(&view, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(!view.findBar()->isHidden());

    view.keywordEdit()->setText(QStringLiteral("some"));
    // Sent to the keyword field, not to the view: the shortcut has to work while typing in the
    // bar. Closing also empties the keyword.
    key(view.keywordEdit(), Qt::Key_F4, Qt::ControlModifier);
    QVERIFY(view.findBar()->isHidden());
    QVERIFY(view.keywordEdit()->text().isEmpty());

    view.selectAll();
    // Emptied first, so the text found afterwards can only have come from Ctrl+C.
    QApplication::clipboard()->clear();
    key(&view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("some text"));

    key(&view, Qt::Key_Delete, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(view.toPlainText(), QStringLiteral("some text"));
    key(&view, Qt::Key_Delete, Qt::ControlModifier);
    QVERIFY(view.toPlainText().isEmpty());
}

void TestTextViews::barStaysTopRight()
{
    TGPlainTextEdit view;
    QCOMPARE(view.findBar()->size(), QSize(320, 50));
    QCOMPARE(view.findBar()->objectName(), QStringLiteral("findWidget"));
    view.resize(600, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The bar is 320 wide, so in a view of 600 it starts at x = 280.
    QCOMPARE(view.findBar()->pos(), QPoint(600 - 320, 0));
    view.resize(800, 300);
    // The resize of a shown window may arrive later, so the position is polled until the bar has
    // moved to x = 480.
    QTRY_COMPARE(view.findBar()->pos(), QPoint(800 - 320, 0));
}

void TestTextViews::contextMenuFollowsState()
{
    TGPlainTextEdit view;
    view.setPlainText(QStringLiteral("text"));
    QApplication::clipboard()->clear();

    // Builds a fresh menu on each call, since the enabled states are fixed when it is built. The
    // caller owns the menu, hence the unique_ptr.
    auto states = [&view] {
        std::unique_ptr<QMenu> menu(view.buildContextMenu());
        QList<bool> enabled;
        QStringList texts;
        const QList<QAction*> actions = menu->actions();
        for (QAction* action : actions) {
            enabled << action->isEnabled();
            // Keeps only the part before a tab character; whatever follows it, such as a key hint,
            // is not compared.
            texts << action->text().section(QLatin1Char('\t'), 0, 0);
        }
        return qMakePair(texts, enabled);
    };

    auto first = states();
    QCOMPARE(first.first,
        (QStringList { QStringLiteral("复制(&C)"), QStringLiteral("打开查找(&F)"), QStringLiteral("关闭查找(&F4)"),
            QStringLiteral("清空剪贴板"), QStringLiteral("清空(&Del)") }));
    // With nothing selected, the bar closed and the clipboard empty, only opening the bar and
    // clearing the text are possible.
    QCOMPARE(first.second, (QList<bool> { false, true, false, false, true }));

    view.selectAll();
    view.findDlgShow();
    QApplication::clipboard()->setText(QStringLiteral("held"));
    auto second = states();
    // The selection enables copying, the open bar swaps the two find entries, and the held text
    // enables clearing the clipboard.
    QCOMPARE(second.second, (QList<bool> { true, false, true, true, true }));

    view.clearClipBoard();
    QVERIFY(QApplication::clipboard()->text().isEmpty());
    // Index 3 is the clipboard entry, which is disabled again once the clipboard is empty.
    QCOMPARE(states().second.at(3), false);
}

void TestTextViews::sharedColumnWidths_data()
{
    QTest::addColumn<QVector<int>>("widths");
    QTest::addColumn<QVector<int>>("expected");

    // A width of -1 means a share of what the fixed columns leave. Of 401 pixels 301 remain, which
    // gives 150 each, and the odd pixel goes to the last sharing column.
    QTest::newRow("one fixed, two sharing") << QVector<int> { 100, -1, -1 } << QVector<int> { 100, 150, 151 };
    // The widths add up to 290; with no column sharing, the other 111 pixels stay unused.
    QTest::newRow("all fixed") << QVector<int> { 80, 90, 120 } << QVector<int> { 80, 90, 120 };
    // 401 - 100 - 50 = 251. The sharing column need not be the last one.
    QTest::newRow("one sharing takes the rest") << QVector<int> { -1, 100, 50 } << QVector<int> { 251, 100, 50 };
    QTest::newRow("no widths: untouched") << QVector<int>() << QVector<int> { 33, 33, 33 };
}

void TestTextViews::sharedColumnWidths()
{
    QFETCH(QVector<int>, widths);
    QFETCH(QVector<int>, expected);

    GridModel model(2, 3);
    CTableView view;
    view.setFrameShape(QFrame::NoFrame); // the viewport is as wide as the view
    view.setModel(&model);
    // A starting width unlike any expected share, so the row with an empty list can show that
    // nothing was changed.
    for (int column = 0; column < 3; ++column)
        view.setColumnWidth(column, 33);
    view.setColumnWidths(widths);
    // The widths are set before the view has its final size, so the shares have to be worked out
    // again when it is resized.
    view.resize(401, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    for (int column = 0; column < 3; ++column)
        QCOMPARE(view.columnWidth(column), expected.at(column));
    QCOMPARE(view.header()->height(), 35);
    QCOMPARE(view.selectionMode(), QAbstractItemView::NoSelection);
}

void TestTextViews::rowHeightsLiveInTheModel()
{
    GridModel model(4, 2);
    CTableView view;
    view.setModel(&model);
    QCOMPARE(view.getRowHeight(2), 50); // a new row's height
    view.setRowHeight(2, 48);
    QCOMPARE(view.getRowHeight(2), 48);
    // The height is kept under the size hint role with a width of 0. Asking at column 1 shows that
    // it holds for the row, not just for its first cell.
    QCOMPARE(model.data(model.index(2, 1), Qt::SizeHintRole).toSize(), QSize(0, 48));
    QCOMPARE(view.getRowHeight(1), 50);
    QCOMPARE(view.getRowHeight(4), 0); // no such row
    // Rows run from 0 to 3, so this must neither store a height nor add a row.
    view.setRowHeight(4, 60);
    QCOMPARE(model.rowCount(), 4);

    // A model that is not a CFriendDataBaseModel has no place for row heights: setting one writes
    // nothing, and reading gives 0.
    QStandardItemModel other(3, 2);
    view.setModel(&other);
    view.setRowHeight(1, 60);
    QCOMPARE(view.getRowHeight(1), 0);
    QVERIFY(!other.data(other.index(1, 0), Qt::SizeHintRole).isValid());
}

void TestTextViews::rowSelection()
{
    GridModel model(5, 3);
    CTableView view;
    view.setModel(&model);
    QCOMPARE(view.getSelectedRow(), -1);

    view.setSelectedRow(3);
    QCOMPARE(view.getSelectedRow(), 3);
    // The whole row is selected, one index for each of the three columns. This works although the
    // view's selection mode is NoSelection, which stops selection by the user but not from code.
    QCOMPARE(view.selectionModel()->selectedIndexes().size(), 3);

    for (int row : { -1, 5, 99 }) {
        // Selects a valid row first, so the -1 below proves that an invalid row clears the
        // selection instead of leaving row 3 in place.
        view.setSelectedRow(3);
        view.setSelectedRow(row);
        QCOMPARE(view.getSelectedRow(), -1);
    }

    QStandardItemModel other(3, 2);
    view.setModel(&other);
    // Row 1 exists in this model, yet nothing gets selected, because the model is of another type.
    view.setSelectedRow(1);
    QCOMPARE(view.getSelectedRow(), -1);
}

void TestTextViews::delegateStatesAndCursor()
{
    GridModel model(3, 2);
    CTableView view;
    view.setModel(&model);
    auto* buttons = new CDelItemDelegate(&view);
    buttons->m_nLeftMargin = 10;
    buttons->m_nTopMargin = 10;
    buttons->m_nRightMargin = -10;
    buttons->m_nBottomMargin = -10;
    auto* plain = new QStyledItemDelegate(&view);
    view.setItemDelegateForColumn(1, buttons);
    view.setItemDelegateForColumn(0, plain);
    // Column 0 covers x = 0 to 99 and column 1 the rest, so x = 50 below lies in the plain column
    // and x = 150 in the button column.
    view.setColumnWidths({ 100, -1 });
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.viewport()->repaint(); // the delegate places its buttons as it paints
    const QModelIndex first = model.index(0, 1);
    const QModelIndex last = model.index(2, 1);
    const QPoint overFirst = buttons->buttonRect(first, 0).center();
    const QPoint overLast = buttons->buttonRect(last, 0).center();
    // A null point would mean that no button had been placed, and the moves below would then miss
    // it.
    QVERIFY(!overFirst.isNull());

    // Hovered and pressed through the view, then cleared by it.
    moveOver(view.viewport(), overFirst);
    // Pressed but not released, so the sunken state lasts until the view clears it.
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, overFirst);
    QVERIFY(buttons->buttonState(first, 0) & QStyle::State_MouseOver);
    QVERIFY(buttons->buttonState(first, 0) & QStyle::State_Sunken);
    view.clearDelegateStates();
    QVERIFY(!(buttons->buttonState(first, 0) & QStyle::State_MouseOver));
    QVERIFY(!(buttons->buttonState(first, 0) & QStyle::State_Sunken));
    // Ends the press near the bottom of the viewport, away from the button, so that no click is
    // completed on it.
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(150, view.viewport()->height() - 2));

    // Over the button column the delegate's hand cursor stays; the view's
    // move clears the hover of the button the pointer left.
    moveOver(view.viewport(), overLast);
    QCOMPARE(view.cursor().shape(), Qt::PointingHandCursor);
    moveOver(view.viewport(), QPoint(150, overFirst.y()));
    QVERIFY(!(buttons->buttonState(last, 0) & QStyle::State_MouseOver));
    // Starts from the hand again, so that the arrow below can only come from the move.
    view.setCursor(Qt::PointingHandCursor);
    // Over a plain column it goes back to the arrow.
    moveOver(view.viewport(), QPoint(50, 10));
    QCOMPARE(view.cursor().shape(), Qt::ArrowCursor);

    view.setCursor(Qt::PointingHandCursor);
    // Pressed once more and left that way: losing the focus has to clear the sunken state and
    // reset the cursor without a mouse release.
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, overLast);
    QVERIFY(buttons->buttonState(last, 0) & QStyle::State_Sunken);
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(&view, &out);
    QCOMPARE(view.cursor().shape(), Qt::ArrowCursor);
    QVERIFY(!(buttons->buttonState(last, 0) & QStyle::State_Sunken));
}

void TestTextViews::yellowTableCursor()
{
    QStandardItemModel model(3, 2);
    CYellowTableView view;
    view.setMouseTracking(true);
    view.setModel(&model);
    auto* buttons = new CDelItemDelegate(&view);
    buttons->m_nLeftMargin = 2;
    buttons->m_nTopMargin = 2;
    buttons->m_nRightMargin = -2;
    buttons->m_nBottomMargin = -2;
    view.setItemDelegateForColumn(1, buttons);
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.viewport()->repaint(); // the delegate places its buttons as it paints
    const QPoint overButton = buttons->buttonRect(model.index(0, 1), 0).center();
    // Worked out from the column's position, since this test sets no column widths.
    const int plainX = view.columnViewportPosition(0) + 5;

    // In the button column the delegate, not the view, decides.
    view.setCursor(Qt::PointingHandCursor);
    moveOver(view.viewport(), overButton);
    QCOMPARE(view.cursor().shape(), Qt::PointingHandCursor);
    moveOver(view.viewport(), QPoint(plainX, 10));
    QCOMPARE(view.cursor().shape(), Qt::ArrowCursor);
    // The previous step left the arrow, so the hand seen now must have been set by the delegate.
    moveOver(view.viewport(), overButton);
    QCOMPARE(view.cursor().shape(), Qt::PointingHandCursor);
}

void TestTextViews::textEditCutsAtTheCursor_data()
{
    QTest::addColumn<int>("before"); // characters held
    QTest::addColumn<int>("cursor"); // where the paste goes
    QTest::addColumn<int>("pasted");
    QTest::addColumn<QString>("kept"); // of the pasted "0123456789"
    QTest::addColumn<int>("cursorAfter");

    // 125 of 128 characters are taken, so 3 of the 10 pasted ones fit and the cursor ends at 125 +
    // 3 = 128.
    QTest::newRow("at the end") << 125 << 125 << 10 << "012" << 128;
    // There is again room for 3, but they go in at 40 and the cursor stops at 43. The 85
    // characters behind it must survive.
    QTest::newRow("in the middle") << 125 << 40 << 10 << "012" << 43;
    // No room at all: the text is unchanged and the cursor stays at 10, not at the end.
    QTest::newRow("full field takes nothing") << 128 << 10 << 10 << "" << 10;
    QTest::newRow("fits") << 100 << 100 << 10 << "0123456789" << 110;
}

void TestTextViews::textEditCutsAtTheCursor()
{
    QFETCH(int, before);
    QFETCH(int, cursor);
    QFETCH(int, pasted);
    QFETCH(QString, kept);
    QFETCH(int, cursorAfter);

    CTextEdit edit;
    QCOMPARE(edit.maxLength(), 128);
    const QString held(before, QLatin1Char('x'));
    edit.setPlainText(held);
    QTextCursor at = edit.textCursor();
    at.setPosition(cursor);
    // textCursor() returns a copy, so the new position takes effect only when it is set back.
    edit.setTextCursor(at);
    edit.textCursor().insertText(QStringLiteral("0123456789").left(pasted));

    QString expected = held;
    // What is over the limit is cut from the pasted text, not from the end of the field, so the
    // expected text is the old one with just the kept part inserted.
    expected.insert(cursor, kept);
    QCOMPARE(edit.toPlainText(), expected);
    QCOMPARE(edit.textCursor().position(), cursorAfter);
}

void TestTextViews::textEditPlaceholder()
{
    CTextEdit edit;
    edit.setPlaceholderText(QStringLiteral("请输入备注"));
    QCOMPARE(edit.placeholderText(), QStringLiteral("请输入备注"));
    // Sent directly, so the placeholder can be tested without showing the field or giving it the
    // real focus.
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(&edit, &in);
    QVERIFY(edit.placeholderText().isEmpty());
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(&edit, &out);
    QCOMPARE(edit.placeholderText(), QStringLiteral("请输入备注"));

    // Unmanaged: enabling changes only the enabled state.
    edit.setEditEnabled(false);
    QVERIFY(!edit.isEnabled());
    QCOMPARE(edit.placeholderText(), QStringLiteral("请输入备注"));

    // From here on the placeholder follows the enabled state: hidden while the field is disabled,
    // and back with the same text once it is enabled.
    edit.setPlaceholderManaged(true);
    edit.setEditEnabled(false);
    QVERIFY(edit.placeholderText().isEmpty());
    edit.setEditEnabled(true);
    QVERIFY(edit.isEnabled());
    QCOMPARE(edit.placeholderText(), QStringLiteral("请输入备注"));

    // Text set from code past the limit is cut back to it.
    edit.setPlainText(QString(200, QLatin1Char('y')));
    // Of the 200 characters set, 72 are dropped.
    QCOMPARE(edit.toPlainText().size(), 128);
}

QTEST_MAIN(TestTextViews)
#include "tst_textviews.moc"
