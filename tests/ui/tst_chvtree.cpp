/*
 * Exercises the tree and table widgets whose items carry a content widget: how tree rows are
 * ordered, how item, content widget and view point at each other, and who deletes the row data.
 * Small local subclasses report what the widgets do, by counting updates or by setting a flag on
 * destruction. The tests build their trees and tables on the stack and hand over the rows, widgets
 * and data made with new, so nothing is deleted by hand.
 */
#include "CHVTable.h"
#include "CHVTableContentWidget.h"
#include "CHVTableItem.h"
#include "CHVTree.h"
#include "CHVTreeContentWidget.h"
#include "CHVTreeItem.h"
#include "ITableItemWidgetData.h"
#include "ITreeItemWidgetData.h"

#include <QtTest>

namespace {

// Counts the calls of updateContent, so a test can tell which row an update reached.
class Row : public CHVTreeContentWidget
{
public:
    void updateContent() override { ++updates; }
    int updates = 0;
};

// The getters only satisfy the interface. The destructor writes through the caller's pointer, so
// the flag has to outlive the object.
class TreeData : public ITreeItemWidgetData
{
public:
    explicit TreeData(bool* deleted)
        : m_deleted(deleted)
    {
    }
    ~TreeData() override { *m_deleted = true; }
    QString getIcon(CHVTreeItem*) override { return {}; }
    QString getTitle(CHVTreeItem*) override { return {}; }
    QString getSubTitle(CHVTreeItem*) override { return {}; }
    QString getExtraText(CHVTreeItem*) override { return {}; }

private:
    bool* m_deleted;
};

// Same idea for tables: only the destruction is observed.
class TableData : public ITableItemWidgetData
{
public:
    explicit TableData(bool* deleted)
        : m_deleted(deleted)
    {
    }
    ~TableData() override { *m_deleted = true; }
    QString getIcon(CHVTableItem*) override { return {}; }
    QString getTitle(CHVTableItem*) override { return {}; }
    QString getSubTitle(CHVTableItem*) override { return {}; }
    QString getExtraText(CHVTableItem*) override { return {}; }

private:
    bool* m_deleted;
};

// Follows the current row order and visits top-level rows only. The static_cast holds because the
// rows come from addTreeItem, which hands out CHVTreeItem.
QStringList titles(const QTreeWidget& tree)
{
    QStringList out;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        out << static_cast<CHVTreeItem*>(tree.topLevelItem(i))->getItemTitleText();
    return out;
}

} // namespace

class TestCHVTree : public QObject
{
    Q_OBJECT

private slots:
    void ordersByGroupThenInitials_data();
    void ordersByGroupThenInitials();
    void abbreviationIsUpperCase();
    void addTreeItemLinksRowAndWidget();
    void tableCellsShowWidgets();
    void ownsRowData();
};

void TestCHVTree::ordersByGroupThenInitials_data()
{
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("expected");

    // Kinds 0 to 3 form one group, so the values 1, 3, 0, 2 play no part and the initials A, L, W,
    // Z decide.
    QTest::newRow("one group by initials")
        << QList<int>({ 1, 3, 0, 2 }) << QStringList({ "张三", "李四", "王五", "Anna" })
        << QStringList({ "Anna", "李四", "王五", "张三" });
    // The group outranks the initials: L (kind 0) and W (kind 3) come first, then Z (kind 4), then
    // A and B (kinds 5 and 7).
    QTest::newRow("4 between 0..3 and 5+")
        << QList<int>({ 5, 4, 3, 7, 0 }) << QStringList({ "艾", "中", "王", "白", "李" })
        << QStringList({ "李", "王", "中", "艾", "白" });
    // Below zero each kind sorts by its own value: -3, -2, -1, then 0. Initials only settle the
    // tie between the two -3 rows, y before z.
    QTest::newRow("negative kinds first")
        << QList<int>({ 0, -1, -3, -3, -2 }) << QStringList({ "a", "b", "z", "y", "c" })
        << QStringList({ "y", "z", "c", "b", "a" });
    // The digit 9 sorts before the letter B; the other two share the B in upper case and differ in
    // the digit.
    QTest::newRow("digits and letters") << QList<int>({ 6, 6, 6 }) << QStringList({ "b2", "B1", "9号" })
                                        << QStringList({ "9号", "B1", "b2" });
}

void TestCHVTree::ordersByGroupThenInitials()
{
    QFETCH(QList<int>, types);
    QFETCH(QStringList, names);
    QFETCH(QStringList, expected);

    CHVTree tree;
    for (int i = 0; i < types.size(); ++i) {
        CHVTreeItem* item = tree.addTreeItem(FriendItemType(types.at(i)), names.at(i), new Row, 40);
        // No abbreviation is set here, so the sort has to work from what addTreeItem and
        // setTitleText store. The title is also what titles() reads back.
        item->setTitleText(names.at(i));
    }
    tree.sortItems(0, Qt::AscendingOrder);
    QCOMPARE(titles(tree), expected);
}

void TestCHVTree::abbreviationIsUpperCase()
{
    CHVTree tree;
    auto* a = new CHVTreeItem(&tree);
    auto* b = new CHVTreeItem(&tree);
    auto* c = new CHVTreeItem(&tree);
    // Both get kind 4 but different initials, ZS and AB, for the comparison below.
    a->setItemIdentify(FriendItemType(4), "a");
    b->setItemIdentify(FriendItemType(4), "b");
    a->setItemAbbreviation("zs");
    QCOMPARE(a->getItemAbbreviation(), QStringLiteral("ZS"));
    b->setItemAbbreviation("AB");
    // Kind 4 rows are equal in the order, whatever their initials.
    QVERIFY(!(*a < *b));
    QVERIFY(!(*b < *a));
    // Kinds 1, 2 and 0 share a group, so between c, d and e only the abbreviations count.
    c->setItemIdentify(FriendItemType(1), "c");
    c->setItemAbbreviation("ma");
    auto* d = new CHVTreeItem(&tree);
    d->setItemIdentify(FriendItemType(2), "d");
    d->setItemAbbreviation("Mb");
    // Compared in upper case: "MA" before "MB" and after "LZ".
    QVERIFY(*c < *d);
    auto* e = new CHVTreeItem(&tree);
    e->setItemIdentify(FriendItemType(0), "e");
    e->setItemAbbreviation("lz");
    QVERIFY(*e < *c);
    // The abbreviation can also be read as item data, under role 259, already in upper case.
    QCOMPARE(c->data(0, 259).toString(), QStringLiteral("MA"));
}

void TestCHVTree::addTreeItemLinksRowAndWidget()
{
    CHVTree tree;
    // Sized before the rows are added, as a's size hint is later compared with the tree's width.
    tree.resize(300, 200);
    auto* first = new Row;
    auto* second = new Row;
    CHVTreeItem* a = tree.addTreeItem(FriendItemType(1), "u1", first, 48);
    CHVTreeItem* b = tree.addTreeItem(FriendItemType(5), "g1", second, 30);
    // QCOMPARE wants both sides to have the same type, hence the casts to the base class.
    QCOMPARE(tree.itemWidget(a, 0), static_cast<QWidget*>(first));
    QCOMPARE(first->getTreeItem(), a);
    QCOMPARE(first->getTree(), &tree);
    // Kind and identifier can each be read in two ways, by getter and as item data under roles 257
    // and 258.
    QCOMPARE(int(a->getItemType()), 1);
    QCOMPARE(a->data(0, 257).toInt(), 1);
    QCOMPARE(a->getItemIdentify(), QStringLiteral("u1"));
    QCOMPARE(a->data(0, 258).toString(), QStringLiteral("u1"));
    QCOMPARE(a->sizeHint(0), QSize(tree.width(), 48));
    QCOMPARE(a->getItemRow(), 0);
    QCOMPARE(b->getItemRow(), 1);

    // The exact counts also show that adding a row does not call updateContent by itself.
    a->update();
    QCOMPARE(first->updates, 1);
    QCOMPARE(second->updates, 0);

    a->setItemIcon(":/icon.png");
    QCOMPARE(a->data(0, 266).toString(), QStringLiteral(":/icon.png"));
    a->setItemText("Lee");
    QCOMPARE(a->data(0, 267).toString(), QStringLiteral("Lee"));
    QCOMPARE(a->getItemTitleText(), QStringLiteral("Lee"));
    // The overload with one argument replaces the identifier and leaves the kind at 1.
    a->setItemIdentify(QStringLiteral("u2"));
    QCOMPARE(a->getItemIdentify(), QStringLiteral("u2"));
    QCOMPARE(int(a->getItemType()), 1);
    a->setItemEnable(false);
    QVERIFY(a->isDisabled());
    a->setItemToolTip("tip");
    QCOMPARE(a->toolTip(0), QStringLiteral("tip"));

    // Only top-level rows have a row number; a child gets -1.
    auto* child = new CHVTreeItem(b);
    QCOMPARE(child->parent(), static_cast<QTreeWidgetItem*>(b));
    QCOMPARE(child->getItemRow(), -1);
    // The cast picks the constructor that takes a tree, as a bare nullptr would fit a parent item
    // too. Without a tree the row is -1 and update() has to return quietly.
    CHVTreeItem loose(static_cast<QTreeWidget*>(nullptr));
    QCOMPARE(loose.getItemRow(), -1);
    loose.update();
}

void TestCHVTree::tableCellsShowWidgets()
{
    CHVTable table;
    // Cell (1, 1) exists only with at least two rows and two columns, as indexes start at 0.
    table.setRowCount(2);
    table.setColumnCount(2);
    auto* widget = new CHVTableContentWidget;
    CHVTableItem* item = table.addTableItem(1, 1, widget);
    QCOMPARE(table.item(1, 1), static_cast<QTableWidgetItem*>(item));
    QCOMPARE(table.cellWidget(1, 1), static_cast<QWidget*>(widget));
    QCOMPARE(widget->getTable(), &table);
    QCOMPARE(widget->getTableItem(), item);
    QCOMPARE(item->getContentWidget(), widget);
    item->setSessionID("s1");
    QCOMPARE(item->getSessionID(), QStringLiteral("s1"));
    item->update();

    // The copy takes the session ID and points at the same widget instead of getting its own. It
    // is not put into the table, so it stays an object of this function.
    CHVTableItem copy(*item);
    QCOMPARE(copy.getSessionID(), QStringLiteral("s1"));
    QCOMPARE(copy.getContentWidget(), widget);
}

void TestCHVTree::ownsRowData()
{
    // Declared outside the inner block, because the data objects write to them when the tree and
    // the table are destroyed at its end.
    bool treeDataDeleted = false;
    bool tableDataDeleted = false;
    {
        CHVTree tree;
        tree.setItemData(new TreeData(&treeDataDeleted));
        QVERIFY(tree.getItemData());
        CHVTable table;
        table.setItemData(new TableData(&tableDataDeleted));
        QVERIFY(table.getItemData());
        QVERIFY(!treeDataDeleted && !tableDataDeleted);
    }
    QVERIFY(treeDataDeleted);
    QVERIFY(tableDataDeleted);
}

// Defines main() with the QApplication that widgets need. The .moc include below belongs to a
// Q_OBJECT class declared in a .cpp file.
QTEST_MAIN(TestCHVTree)
#include "tst_chvtree.moc"
