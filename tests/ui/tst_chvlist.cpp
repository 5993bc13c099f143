/*
 * Drives a list widget whose rows carry two ranks, one for being stuck and one for recency, and
 * checks that every operation leaves the rows in the expected order with the expected ranks. Each
 * test builds its own list, so no state passes from one test to the next. Most tests name rows by
 * session ID, change them through the list's calls and compare the outcome as text or as a list of
 * IDs. Others show the list and run the event loop, because row widgets get their place in the
 * view's layout and not in the call that moved the row.
 */
#include "CHVContentWidget.h"
#include "CHVList.h"
#include "CHVListItem.h"
#include "IListItemWidgetData.h"

#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <limits>

namespace {

// A row widget that records what the list tells it. The object name carries the row's ID, so that
// a test can tell after several moves whether the widget still belongs to the same row.
class Row : public CHVContentWidget
{
public:
    explicit Row(const QString& name) { setObjectName(name); }
    void setStick(bool stick) override { sticks.append(stick); }
    void updateContent() override { ++updates; }
    QList<bool> sticks;
    int updates = 0;
};

// A row made on demand: a laid-out text, and what it was shown with.
class LaidOutRow : public CHVContentWidget
{
public:
    LaidOutRow()
    {
        auto* layout = new QVBoxLayout(this);
        // Without margins the label is as wide as the whole widget once laid out. The comparison
        // of textWidthWhenShown with the widget's width depends on this.
        layout->setContentsMargins(0, 0, 0, 0);
        text = new QLabel(this);
        layout->addWidget(text);
    }
    void updateContent() override
    {
        // A widget that has no row at the moment reports an empty ID instead of dereferencing a
        // null item.
        shownId = getListItem() ? getListItem()->getSessionID() : QString();
        // Taken at the moment of the update and not later: if the layout ran only after the texts
        // were set, this would hold the label's earlier width and differ from the final one.
        textWidthWhenShown = text->width();
    }
    QLabel* text = nullptr;
    QString shownId;
    // No widget has a width of -1, so one that was never updated cannot pass for one that was laid
    // out in time.
    int textWidthWhenShown = -1;
};

// Item data that reports its own destruction through a flag owned by the test. The flag has to
// outlive the object, since the destructor writes through the pointer.
class RowData : public IListItemWidgetData
{
public:
    explicit RowData(bool* deleted)
        : m_deleted(deleted)
    {
    }
    ~RowData() override { *m_deleted = true; }
    QString getAvatar(CHVListItem*) override { return {}; }
    QString getTitle(CHVListItem* item) override { return item->getSessionID(); }
    QString getExtraText(CHVListItem*) override { return {}; }
    QString getLastMessage(CHVListItem*) override { return {}; }
    QString getUnionName(CHVListItem*) override { return {}; }
    QString getTimeText(CHVListItem*) override { return {}; }
    int getUnreadCount(CHVListItem*) override { return 0; }

private:
    bool* m_deleted;
};

// Records the keys that the list inside it passes on. A key event that a child ignores goes on to
// its parent widget, so a key in this list is one the child did not keep.
class KeyParent : public QWidget
{
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { keys.append(event->key()); }
};

// The rows top-down as "name:stick:recency".
QStringList order(const CHVList& list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i) {
        // The cast is unchecked, so this helper is for lists whose rows are all CHVListItem. The
        // same holds for rowOf().
        auto* item = static_cast<CHVListItem*>(list.item(i));
        out << QStringLiteral("%1:%2:%3")
                   .arg(item->getSessionID())
                   .arg(item->getStickRank())
                   .arg(item->getRecencyRank());
    }
    return out;
}

// Finds a row by its ID from the top, or gives -1 if there is none. Tests call it again before
// each step, because an index from before a move may point to another row afterwards.
int rowOf(const CHVList& list, const QString& id)
{
    for (int i = 0; i < list.count(); ++i) {
        if (static_cast<CHVListItem*>(list.item(i))->getSessionID() == id)
            return i;
    }
    return -1;
}

// Adds a row with a recording widget. The ID is set after the list has taken the row in, so it is
// still missing while addListItem() runs.
CHVListItem* add(CHVList& list, const QString& id)
{
    CHVListItem* item = list.addListItem(new Row(id));
    item->setSessionID(id);
    return item;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table for the test
// of the same name, which then runs once per table row.
class TestCHVList : public QObject
{
    Q_OBJECT

private slots:
    void addedRowsKeepArrivalOrder();
    void newMessageMovesRowToTop();
    void stickingPutsTheNewestPinFirst();
    void fixedStickComesBeforeUserStick();
    void newMessageOnStuckRowKeepsRanksDistinct();
    void movedRowsKeepTheirWidgetsInPlace();
    void placingKeepsNewerRowsAbove_data();
    void placingKeepsNewerRowsAbove();
    void placingABurstMatchesPlacingOneByOne();
    void placingOneRowMovesItAlone_data();
    void placingOneRowMovesItAlone();
    void placingThatMovesNothingLaysNothingOut();
    void rowOnTopAgainAfterOtherMoves();
    void deletingRenumbersAndSignalsEmpty();
    void contentWidgetKnowsItsRow();
    void upAndDownGoToParent();
    void themeDefaultsAreModifiable();
    void ownsItemData();
    void rowsInSightShareWidgets();
};

// Recency counts from 1 at the top. A new row goes to the bottom with the next number, so adding
// by itself does not count as a new message.
void TestCHVList::addedRowsKeepArrivalOrder()
{
    CHVList list;
    add(list, "A");
    add(list, "B");
    add(list, "C");
    QCOMPARE(order(list), QStringList({ "A:0:1", "B:0:2", "C:0:3" }));
}

void TestCHVList::newMessageMovesRowToTop()
{
    CHVList list;
    add(list, "A");
    add(list, "B");
    add(list, "C");
    // C goes from rank 3 to 1, and the rows it passes each go down by one: A from 1 to 2, B from 2
    // to 3.
    list.setListItemMsgTop(rowOf(list, "C"));
    QCOMPARE(order(list), QStringList({ "C:0:1", "A:0:2", "B:0:3" }));
    list.setListItemMsgTop(rowOf(list, "B"));
    QCOMPARE(order(list), QStringList({ "B:0:1", "C:0:2", "A:0:3" }));
    // The row already on top stays there.
    list.setListItemMsgTop(0);
    QCOMPARE(order(list), QStringList({ "B:0:1", "C:0:2", "A:0:3" }));
}

// User pins are numbered from 10 and the newest takes 10. Pinning leaves the recency ranks alone,
// which is how a row finds its old place among the others when it is unpinned.
void TestCHVList::stickingPutsTheNewestPinFirst()
{
    CHVList list;
    add(list, "A");
    add(list, "B");
    add(list, "C");
    add(list, "D");
    list.setListItemStick(rowOf(list, "B"), true);
    QCOMPARE(order(list), QStringList({ "B:10:2", "A:0:1", "C:0:3", "D:0:4" }));
    // C takes 10 and pushes B to 11. When D is pinned next, D takes 10, B stays at 11 and C goes
    // behind it to 12, since B was pinned before C.
    list.setListItemStick(rowOf(list, "C"), true);
    QCOMPARE(order(list), QStringList({ "C:10:3", "B:11:2", "A:0:1", "D:0:4" }));
    // The newest pin leads, the earlier ones keep the order they were pinned in.
    list.setListItemStick(rowOf(list, "D"), true);
    QCOMPARE(order(list), QStringList({ "D:10:4", "B:11:2", "C:12:3", "A:0:1" }));
    // Sticking a stuck row again changes nothing.
    list.setListItemStick(rowOf(list, "B"), true);
    QCOMPARE(order(list), QStringList({ "D:10:4", "B:11:2", "C:12:3", "A:0:1" }));
    // Unpinning does not close the gap: B keeps 11 though no row holds 10 any more. Stick ranks
    // give an order, not a position.
    list.setListItemStick(rowOf(list, "D"), false);
    list.setListItemStick(rowOf(list, "C"), false);
    QCOMPARE(order(list), QStringList({ "B:11:2", "A:0:1", "C:0:3", "D:0:4" }));

    auto* b = static_cast<Row*>(list.itemWidget(list.item(rowOf(list, "B"))));
    auto* c = static_cast<Row*>(list.itemWidget(list.item(rowOf(list, "C"))));
    // The repeated pin of B left the order alone but still reached its widget, hence two entries.
    // Pins of other rows are not reported to B or C, even where they change their rank.
    QCOMPARE(b->sticks, QList<bool>({ true, true }));
    QCOMPARE(c->sticks, QList<bool>({ true, false }));
}

void TestCHVList::fixedStickComesBeforeUserStick()
{
    CHVList list;
    add(list, "A");
    add(list, "B");
    add(list, "C");
    list.setListItemStick(rowOf(list, "B"), true);
    // The 12 passed in comes out as rank 2. Fixed ranks stay below 10, where user pins begin, so C
    // goes above B although B was pinned first.
    list.setListItemFixedStick(rowOf(list, "C"), 12);
    QCOMPARE(order(list), QStringList({ "C:2:3", "B:10:2", "A:0:1" }));
    list.setListItemFixedStick(list.item(rowOf(list, "A")), 1);
    QCOMPARE(order(list), QStringList({ "A:1:1", "C:2:3", "B:10:2" }));
    // A plain row takes no part.
    QListWidgetItem* plain = list.addListItem(new QWidget);
    list.setListItemFixedStick(plain, 3);
    list.setListItemStick(list.row(plain), true);
    QCOMPARE(list.row(plain), 3);
}

void TestCHVList::newMessageOnStuckRowKeepsRanksDistinct()
{
    CHVList list;
    add(list, "A");
    add(list, "B");
    add(list, "C");
    list.setListItemStick(rowOf(list, "C"), true);
    // The message changes C's recency from 3 to 1 while its pin stays at 10, and A and B move on
    // to 2 and 3. If C took 1 without renumbering the others, it would tie with A, and the order
    // after unpinning would be undefined.
    list.setListItemMsgTop(rowOf(list, "C"));
    QCOMPARE(order(list), QStringList({ "C:10:1", "A:0:2", "B:0:3" }));
    // Unstuck again, the row with the newest message leads the others.
    list.setListItemStick(rowOf(list, "C"), false);
    QCOMPARE(order(list), QStringList({ "C:0:1", "A:0:2", "B:0:3" }));
}

void TestCHVList::movedRowsKeepTheirWidgetsInPlace()
{
    // Shown, so that rows added one by one and moved up and down go
    // through the view's own layout of its row widgets.
    CHVList list;
    list.resize(200, 400);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    for (const char* id : { "A", "B", "C", "D", "E" }) {
        CHVListItem* item = add(list, id);
        // Five rows of 30 make 150 of the 400 pixels, so every row is in view and has a rectangle
        // to compare with.
        item->setSizeHint(QSize(200, 30));
    }
    // The order goes D A B C E, then B D A C E, then E B D A C. Fixing C lifts it to the top but
    // leaves its recency at 5.
    list.setListItemMsgTop(rowOf(list, "D"));
    list.setListItemMsgTop(rowOf(list, "B"));
    list.setListItemMsgTop(rowOf(list, "E"));
    list.setListItemFixedStick(list.item(rowOf(list, "C")), 1);
    QCOMPARE(order(list), QStringList({ "C:1:5", "E:0:1", "B:0:2", "D:0:3", "A:0:4" }));
    for (const char* id : { "A", "B", "C", "D", "E" }) {
        auto* item = static_cast<CHVListItem*>(list.item(rowOf(list, id)));
        QWidget* widget = list.itemWidget(item);
        QVERIFY(widget);
        // The name shows that the widget travelled with its row, which a check of the geometry
        // alone would miss.
        QCOMPARE(widget->objectName(), QString::fromLatin1(id));
        // Each widget sits on its own row once the view has laid them out.
        QTRY_COMPARE(widget->geometry(), list.visualItemRect(item));
    }
}

void TestCHVList::placingKeepsNewerRowsAbove_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("newer");
    QTest::addColumn<QStringList>("expected");
    // Rows top-down before: S (fixed), A, B, C, D.
    QTest::newRow("none newer: top") << "D" << QStringList() << QStringList { "S", "D", "A", "B", "C" };
    // A ends up below B, C and D but not above S: a fixed row stays on top whatever the activities
    // are.
    QTest::newRow("all newer: bottom") << "A" << QStringList { "B", "C", "D" }
                                       << QStringList { "S", "B", "C", "D", "A" };
    // D stands below B before the call and has to be lifted over it. A and D keep their order to
    // each other, and C stays below B.
    QTest::newRow("newer rows keep their order above, the others theirs below")
        << "B" << QStringList { "D", "A" } << QStringList { "S", "A", "D", "B", "C" };
}

void TestCHVList::placingKeepsNewerRowsAbove()
{
    QFETCH(QString, target);
    QFETCH(QStringList, newer);
    QFETCH(QStringList, expected);
    CHVList list;
    CHVListItem* stuck = add(list, "S");
    // S is fixed before the others arrive, so this also has them added below a stuck row.
    list.setListItemFixedStick(stuck, 1);
    for (const char* id : { "A", "B", "C", "D" })
        add(list, id);
    auto* row = static_cast<CHVListItem*>(list.item(rowOf(list, target)));
    // The newer rows' activity is later than the target's, the others' not.
    list.placeListItems({ row }, [&](const CHVListItem* other) { return newer.contains(other->getSessionID()) ? 1 : 0; });
    QStringList ids;
    QList<int> ranks;
    for (int i = 0; i < list.count(); ++i) {
        auto* item = static_cast<CHVListItem*>(list.item(i));
        ids << item->getSessionID();
        // A stuck row is left out, since its stick rank decides its place and its recency need not
        // fit the position.
        if (item->getStickRank() == 0)
            ranks << item->getRecencyRank();
    }
    QCOMPARE(ids, expected);
    // The unstuck rows' ranks still follow their order.
    for (int i = 1; i < ranks.size(); ++i)
        QVERIFY(ranks.at(i) > ranks.at(i - 1));
}

// Runs the same burst through two equal lists, once row by row and once in a single call, and
// expects the same order and the same ranks.
void TestCHVList::placingABurstMatchesPlacingOneByOne()
{
    // Rows listed before the burst, in no order of activity, a fixed row,
    // ties, and rooms of the burst already listed or not yet placed.
    const QHash<QString, qint64> activity { { "S", 0 }, { "A", 50 }, { "B", 10 }, { "C", 30 }, { "D", 30 },
        { "E", 70 }, { "F", 20 }, { "G", 30 }, { "H", 5 } };
    const QStringList ids { "S", "A", "B", "C", "D", "E", "F", "G", "H" };
    const QStringList burst { "H", "F", "G", "D", "E" };
    CHVList oneByOne;
    CHVList together;
    for (CHVList* list : { &oneByOne, &together }) {
        for (const QString& id : ids)
            add(*list, id);
        list->setListItemFixedStick(list->item(rowOf(*list, "S")), 1);
        // Earlier messages left the rows out of activity order.
        list->setListItemMsgTop(rowOf(*list, "B"));
        list->setListItemMsgTop(rowOf(*list, "G"));
    }
    auto rowIn = [](CHVList& list, const QString& id) {
        return static_cast<CHVListItem*>(list.item(rowOf(list, id)));
    };
    // A stuck row reports the lowest possible value, so it does not count as newer than a row
    // being placed.
    const auto activityOf = [&](const CHVListItem* row) {
        return row->getStickRank() == 0 ? activity.value(row->getSessionID()) : std::numeric_limits<qint64>::min();
    };
    // The burst's order matters for ties. By the rule of the test before, later activity above and
    // ties below, the unstuck rows end as E A D G C F B H: D and G both have 30, and D comes first
    // because it is placed after G. The rows are looked up anew in each round.
    for (const QString& id : burst)
        oneByOne.placeListItems({ rowIn(oneByOne, id) }, activityOf, false);
    // The single placements pass false as the last argument, and this one call then puts the rows
    // in rank order.
    oneByOne.sortByRank();
    QVector<CHVListItem*> targets;
    for (const QString& id : burst)
        targets << rowIn(together, id);
    together.placeListItems(targets, activityOf);
    // Since order() includes both ranks, rows in the right sequence with differing numbers would
    // fail here too.
    QCOMPARE(order(together), order(oneByOne));
    QVERIFY(order(together).first().startsWith(QLatin1String("S:1:")));
}

// The target goes directly below the last row whose activity is later, comparing time first and
// then order. Rows in between keep their places even when their own activity is earlier, which is
// what X is there to show.
void TestCHVList::placingOneRowMovesItAlone_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<qint64>("time");
    QTest::addColumn<quint64>("order");
    QTest::addColumn<QStringList>("expected");
    // Rows top-down before: S (fixed), A (time 50), X (a row put on top
    // without later activity, 5), B (40, order 2), C (40, order 1), D (10).
    QTest::newRow("newest: top") << "D" << qint64(60) << quint64(9) << QStringList { "S", "D", "A", "X", "B", "C" };
    // Only A (50) is later than 45, so D goes right below it and above X.
    QTest::newRow("below the last row of later activity, above the rest")
        << "D" << qint64(45) << quint64(9) << QStringList { "S", "A", "D", "X", "B", "C" };
    QTest::newRow("a tie of time goes by order: above")
        << "D" << qint64(50) << quint64(2) << QStringList { "S", "D", "A", "X", "B", "C" };
    QTest::newRow("a tie of time goes by order: below")
        << "D" << qint64(50) << quint64(0) << QStringList { "S", "A", "D", "X", "B", "C" };
    // B (40, 2) is later than (40, 1) and C (40, 1) is equal, so D lands between them. X stays
    // above D although its time is only 5.
    QTest::newRow("a tie of time and order: below")
        << "D" << qint64(40) << quint64(1) << QStringList { "S", "A", "X", "B", "D", "C" };
    QTest::newRow("in place already") << "C" << qint64(40) << quint64(1) << QStringList { "S", "A", "X", "B", "C", "D" };
    // B and C, both at 40, are later than 20 and D at 10 is not, so A drops to just below C and
    // passes X on the way.
    QTest::newRow("down past rows of later activity")
        << "A" << qint64(20) << quint64(9) << QStringList { "S", "X", "B", "C", "A", "D" };
}

void TestCHVList::placingOneRowMovesItAlone()
{
    QFETCH(QString, target);
    QFETCH(qint64, time);
    QFETCH(quint64, order);
    QFETCH(QStringList, expected);
    CHVList list;
    const QList<QPair<QString, CHVList::Activity>> rows { { "S", { 0, 0 } }, { "A", { 50, 1 } }, { "X", { 5, 1 } },
        { "B", { 40, 2 } }, { "C", { 40, 1 } }, { "D", { 10, 1 } } };
    // The activity is stored in the row, where placeListItem() can compare it without a callback.
    for (const auto& row : rows)
        add(list, row.first)->setActivity(row.second);
    list.setListItemFixedStick(list.item(rowOf(list, "S")), 1);
    // Sorting the model emits layoutChanged, while moving a single row emits rowsMoved. The spies
    // are set up after the rows are prepared, so that they count the placement alone.
    QSignalSpy sorted(list.model(), &QAbstractItemModel::layoutChanged);
    QSignalSpy moved(list.model(), &QAbstractItemModel::rowsMoved);

    auto* row = static_cast<CHVListItem*>(list.item(rowOf(list, target)));
    list.placeListItem(row, { time, order });
    QStringList ids;
    QList<int> ranks;
    for (int i = 0; i < list.count(); ++i) {
        auto* item = static_cast<CHVListItem*>(list.item(i));
        ids << item->getSessionID();
        if (item->getStickRank() == 0)
            ranks << item->getRecencyRank();
    }
    QCOMPARE(ids, expected);
    // The unstuck rows' ranks still follow their order.
    for (int i = 1; i < ranks.size(); ++i)
        QVERIFY(ranks.at(i) > ranks.at(i - 1));
    // The new activity has to be stored even when the row stays where it is, because later
    // placements compare with it.
    QCOMPARE(row->getActivity().time, time);
    QCOMPARE(sorted.size(), 0);
    const QStringList before { "S", "A", "X", "B", "C", "D" };
    // One move is expected unless the order is the same as before, as in the case "in place
    // already", where there must be none.
    QCOMPARE(moved.size(), expected == before ? 0 : 1);
}

// Answers that brought no line for any room, and a sort of rows already in
// order: no row's activity is read, and the view is neither laid out again
// nor repainted.
void TestCHVList::placingThatMovesNothingLaysNothingOut()
{
    CHVList list;
    list.resize(200, 150);
    for (int i = 0; i < 20; ++i)
        add(list, QStringLiteral("r%1").arg(i))->setSizeHint(QSize(200, 30));
    // Every activity is 0, so r19 wins the ties and goes to the top with rank 1. The rows are then
    // in rank order, as the check further down needs.
    list.placeListItems({ static_cast<CHVListItem*>(list.item(19)) }, [](const CHVListItem*) { return 0; });
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // Lets the work left over from showing the list finish before the spy starts counting.
    QCoreApplication::processEvents();
    QSignalSpy laidOut(list.model(), &QAbstractItemModel::layoutChanged);
    int read = 0;
    // Without targets there is nothing to compare, so the callback must not run and the counter
    // stays at 0.
    list.placeListItems({}, [&read](const CHVListItem*) { return ++read; });
    QCOMPARE(read, 0);
    list.sortByRank();
    QCOMPARE(laidOut.count(), 0);
    // Out of order, it is sorted.
    list.setListItem2Top(0);
    laidOut.clear();
    list.sortByRank();
    QCOMPARE(laidOut.count(), 1);
    // r19 still has rank 1 and therefore returns to the first row.
    QCOMPARE(static_cast<CHVListItem*>(list.item(0))->getSessionID(), QStringLiteral("r19"));
}

void TestCHVList::rowOnTopAgainAfterOtherMoves()
{
    // The row on top gets another message after the rows were put in
    // another order: it must come back to the top.
    CHVList list;
    add(list, "A");
    add(list, "B");
    add(list, "C");
    list.setListItemMsgTop(rowOf(list, "C"));
    // B now stands on top while C still has recency rank 1, so position and rank no longer agree.
    list.setListItem2Top(0);
    QCOMPARE(static_cast<CHVListItem*>(list.item(0))->getSessionID(), QStringLiteral("B"));
    // C has the top rank already. Taking that as a reason to do nothing would leave it below B, so
    // the call has to go by where the row really stands.
    list.setListItemMsgTop(rowOf(list, "C"));
    QCOMPARE(order(list), QStringList({ "C:0:1", "A:0:2", "B:0:3" }));
    // Rows inserted by hand out of place.
    auto* extra = new CHVListItem;
    extra->setSessionID(QStringLiteral("X"));
    // insertItem() bypasses addListItem(), so X stands above C without having been ranked by it.
    list.insertItem(0, extra);
    list.setListItemMsgTop(rowOf(list, "C"));
    QCOMPARE(rowOf(list, "C"), 0);
}

void TestCHVList::deletingRenumbersAndSignalsEmpty()
{
    CHVList list;
    QList<int> countsAtSignal;
    QList<int> signalled;
    // The signal reports a change between empty and not empty, not every change of the count:
    // adding B and C, or deleting down to one row, sends nothing. The handler also notes the
    // list's real count at that moment.
    connect(&list, &CHVList::sg_countchange, &list, [&](int n) {
        signalled << n;
        countsAtSignal << list.count();
    });
    add(list, "A");
    add(list, "B");
    add(list, "C");
    QCOMPARE(signalled, QList<int>({ 1 }));
    // The signal says 1 while the list still holds 0 rows, so it is sent before the first row is
    // in. A handler has to use the argument and not count().
    QCOMPARE(countsAtSignal, QList<int>({ 0 }));

    list.setListItemStick(rowOf(list, "A"), true);
    // Deleting a row closes the gap in the recency ranks: B goes from 2 to 1 and C from 3 to 2.
    // That A was stuck makes no difference.
    list.delListItem(static_cast<CHVListItem*>(list.item(rowOf(list, "A"))));
    QCOMPARE(order(list), QStringList({ "B:0:1", "C:0:2" }));
    list.delListRow(rowOf(list, "B"));
    QCOMPARE(order(list), QStringList({ "C:0:1" }));
    QCOMPARE(signalled, QList<int>({ 1 }));
    list.delListRow(0);
    QCOMPARE(list.count(), 0);
    QCOMPARE(signalled, QList<int>({ 1, 0 }));
    // For the last row it is the other way round: the signal comes once the row is gone, so
    // argument and count are both 0.
    QCOMPARE(countsAtSignal, QList<int>({ 0, 0 }));

    // A stick after the deletions still renumbers from 10 cleanly.
    add(list, "D");
    list.setListItemStick(0, true);
    QCOMPARE(order(list), QStringList({ "D:10:1" }));
    QCOMPARE(signalled, QList<int>({ 1, 0, 1 }));
}

void TestCHVList::contentWidgetKnowsItsRow()
{
    CHVList list;
    auto* row = new Row("A");
    CHVListItem* item = list.addListItem(row);
    QCOMPARE(row->getListItem(), item);
    QCOMPARE(row->getList(), &list);
    QCOMPARE(item->getWidget(), row);
    QCOMPARE(list.getItemWidget(item), static_cast<QWidget*>(row));
    // The update of an item is passed on to its widget, exactly once per call.
    item->update();
    QCOMPARE(row->updates, 1);

    item->setItemType(7);
    QCOMPARE(item->getItemType(), 7);
    // The type is also kept in the item's data under Qt::UserRole + 1, where code that works with
    // the model can read it. Both ways must give the same value.
    QCOMPARE(item->data(Qt::UserRole + 1).toInt(), 7);

    // An item outside any list has no widget. Asking for it gives null, and update() has to return
    // without touching one.
    CHVListItem loose;
    QVERIFY(loose.getWidget() == nullptr);
    loose.update();
}

void TestCHVList::upAndDownGoToParent()
{
    KeyParent parent;
    auto* layout = new QVBoxLayout(&parent);
    auto* list = new CHVList(&parent);
    layout->addWidget(list);
    add(*list, "A");
    add(*list, "B");
    list->setCurrentRow(0);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));

    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Up);
    // End would normally take a list view to its last row. Here neither End nor A changes the
    // current row or reaches the parent.
    QTest::keyClick(list, Qt::Key_End);
    QTest::keyClick(list, Qt::Key_A);
    QCOMPARE(list->currentRow(), 0);
    // This is the check that counts for Up and Down. Had the list handled them itself, they would
    // have cancelled out and the current row would be 0 all the same.
    QCOMPARE(parent.keys, QList<int>({ Qt::Key_Down, Qt::Key_Up }));
}

void TestCHVList::themeDefaultsAreModifiable()
{
    CHVList list;
    QCOMPARE(list.getMsgNumFont().pixelSize(), 12);
    QCOMPARE(list.getNickFont().pixelSize(), 14);
    QCOMPARE(list.getDealStatusFont().pixelSize(), 12);
    QCOMPARE(list.getNickColor(), QColor("#222222"));
    QCOMPARE(list.getDealStatusRequireBkColor(), QColor("#37ba56"));
    QCOMPARE(list.getDealStatusTimeoutBkColor(), QColor("#e64048"));
    QVERIFY(list.getGroupImage().isNull());
    // The getters return references to the list's own values, so assigning to the result changes
    // the setting and the next call shows it.
    list.getNickColor() = QColor("#123456");
    list.getNickFont().setPixelSize(20);
    QCOMPARE(list.getNickColor(), QColor("#123456"));
    QCOMPARE(list.getNickFont().pixelSize(), 20);
    QVERIFY(!list.getDrawExtraMark());
    list.setDrawExtraMark(true);
    QVERIFY(list.getDrawExtraMark());
}

// The list owns its item data: setting new data deletes the old at once, and the list's destructor
// deletes the last one.
void TestCHVList::ownsItemData()
{
    bool firstDeleted = false;
    bool secondDeleted = false;
    {
        CHVList list;
        list.setItemData(new RowData(&firstDeleted));
        CHVListItem* item = add(list, "S1");
        QCOMPARE(list.getItemData()->getTitle(item), QStringLiteral("S1"));
        list.setItemData(new RowData(&secondDeleted));
        QVERIFY(firstDeleted);
        QVERIFY(!secondDeleted);
    }
    QVERIFY(secondDeleted);
}

void TestCHVList::rowsInSightShareWidgets()
{
    CHVList list;
    list.resize(200, 150);
    int made = 0;
    // The list calls this when it needs another widget for a row without one of its own. The
    // counter shows whether widgets are used again or made anew.
    list.setRowWidgetFactory([&made](CHVListItem*) {
        ++made;
        return new LaidOutRow;
    });
    // Rows with a border, as the conversation list draws them; a fixed row
    // whose widget the view places shows where a row's widget goes.
    list.setStyleSheet(QStringLiteral("QListWidget::item{border-bottom:3px solid #E5EAEF;padding-left:2px;}"));
    CHVListItem* fixed = add(list, QStringLiteral("fixed"));
    fixed->setSizeHint(QSize(200, 30));
    list.setListItemFixedStick(fixed, 1);
    for (int i = 0; i < 50; ++i) {
        // The cast picks the overload that returns a CHVListItem. With a null widget the row has
        // none of its own and depends on the factory.
        CHVListItem* row = list.addListItem(static_cast<CHVContentWidget*>(nullptr));
        row->setSessionID(QStringLiteral("r%1").arg(i));
        row->setSizeHint(QSize(200, 30));
    }
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // Gives the distance on each side between a row's rectangle and its widget. A row ending at 29
    // with a widget ending at 26 has a bottom margin of 3, the width of the border.
    const auto insetOf = [&list](const QListWidgetItem* row, const QWidget* widget) {
        const QRect rect = list.visualItemRect(row);
        const QRect placed = widget->geometry();
        return QMargins(placed.left() - rect.left(), placed.top() - rect.top(), rect.right() - placed.right(),
            rect.bottom() - placed.bottom());
    };
    QTRY_VERIFY(fixed->attachedWidget() && fixed->attachedWidget()->isVisible());
    const QMargins inset = insetOf(fixed, fixed->attachedWidget());
    QCOMPARE(inset.bottom(), 3);

    // Every row in sight has a widget of its own, in its place, laid out
    // before its texts were set; the others have none.
    const auto wrongRows = [&] {
        QStringList wrong;
        int widgets = 0;
        for (int i = 0; i < list.count(); ++i) {
            auto* row = static_cast<CHVListItem*>(list.item(i));
            // The fixed row brought its own Row widget, so the cast to LaidOutRow below would be
            // wrong for it.
            if (row == fixed)
                continue;
            auto* widget = static_cast<LaidOutRow*>(row->attachedWidget());
            const bool inSight = list.visualItemRect(row).intersects(list.viewport()->rect());
            // A row out of sight may do without a widget, but it may also hold a spare one, which
            // then has to pass the same checks.
            if (!widget) {
                if (inSight)
                    wrong << row->getSessionID() + QStringLiteral(": none");
                continue;
            }
            ++widgets;
            if (widget->getListItem() != row || widget->shownId != row->getSessionID())
                wrong << row->getSessionID() + QStringLiteral(": shows ") + widget->shownId;
            if (widget->isHidden() || insetOf(row, widget) != inset)
                wrong << row->getSessionID() + QStringLiteral(": placed");
            if (widget->textWidthWhenShown != widget->width())
                wrong << row->getSessionID() + QStringLiteral(": not laid out");
        }
        // At 30 pixels each, a list 150 high shows about six rows. Twelve leaves room for spare
        // rows but not for a widget per row.
        if (widgets > 12)
            wrong << QStringLiteral("%1 widgets").arg(widgets);
        return wrong;
    };
    QTRY_COMPARE(wrongRows(), QStringList());

    // Scrolled through and back, the widgets go from row to row: no more
    // are made than one screen and its spare rows hold.
    QScrollBar* bar = list.verticalScrollBar();
    for (int value = 0; value <= bar->maximum(); value += bar->singleStep()) {
        bar->setValue(value);
        QCoreApplication::processEvents();
        // Compared at once and not with a retry: a single round of events after scrolling has to
        // be enough to put the widgets right.
        QCOMPARE(wrongRows(), QStringList());
    }
    const int firstScreen = made;
    QVERIFY2(firstScreen <= 12, qPrintable(QString::number(firstScreen)));
    for (int value = bar->maximum(); value >= 0; value -= bar->singleStep()) {
        bar->setValue(value);
        QCoreApplication::processEvents();
        QCOMPARE(wrongRows(), QStringList());
    }
    // Scrolling back up is served from the widgets made on the way down.
    QCOMPARE(made, firstScreen);

    // A row deleted or all cleared gives its widgets back, not to the view
    // to delete.
    // The row widgets have no meta-object of their own: findChildren would
    // count every widget.
    const auto alive = [&list] {
        int widgets = 0;
        for (QObject* child : list.viewport()->children())
            widgets += dynamic_cast<LaidOutRow*>(child) != nullptr;
        return widgets;
    };
    const int widgetsBefore = alive();
    delete list.item(list.count() - 1);
    QTRY_COMPARE(wrongRows(), QStringList());
    // clear() deletes the item behind this pointer. wrongRows() captures it by reference, and a
    // later item at the same address would otherwise be skipped as the fixed row.
    fixed = nullptr;
    list.clear();
    // Carries out pending deleteLater() calls first. Without this, widgets already due for
    // deletion would still be counted as alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(alive(), widgetsBefore);
    CHVListItem* again = list.addListItem(static_cast<CHVContentWidget*>(nullptr));
    again->setSessionID(QStringLiteral("again"));
    again->setSizeHint(QSize(200, 30));
    QTRY_COMPARE(wrongRows(), QStringList());
    QVERIFY(again->attachedWidget());
    // The new row was served by a widget given back earlier, so the factory was not called again.
    QCOMPARE(made, firstScreen);
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestCHVList)
#include "tst_chvlist.moc"
