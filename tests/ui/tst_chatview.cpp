/*
 * Drives CHVChatView with mouse, key and menu events and checks row positions, scrolling, which
 * items are in the graphics scene, selection, copying and notifications. Around each test init()
 * makes a fresh unshown view and cleanup() destroys it; rows go in through add(), either before or
 * after showView(), which waits until the deferred layout is done. Tests of rows built on demand
 * use a PendingChatView of their own, whose createItem() turns keys into items. The view owns its
 * items and its model access, which the counting classes check through counters that outlive them.
 */
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "CHVChatViewScene.h"
#include "IChatViewModelAccess.h"
#include "TestChatItem.h"

namespace {

// Gives fixed answers and adds one to the caller's counter when destroyed, which shows when the
// last holder has let go of it. The counter has to outlive the object.
class CountedAccess : public IChatViewModelAccess
{
public:
    explicit CountedAccess(int* deleted)
        : m_deleted(deleted)
    {
    }
    ~CountedAccess() override { ++*m_deleted; }
    QString getAvatar(CHVChatViewItem*) override { return QString(); }
    bool isOnline(CHVChatViewItem*) override { return true; }
    QString getNickName(CHVChatViewItem*) override { return QStringLiteral("张三"); }
    QString getOrganName(CHVChatViewItem*) override { return QString(); }
    QString getTitlePrefix(CHVChatViewItem*) override { return QString(); }
    int getSendStatus(CHVChatViewItem*) override { return -1; }

private:
    int* m_deleted;
};

// Top edges in scene coordinates, in row order. getItem() builds a row that is still pending, so
// calling this changes what a PendingChatView has built.
QList<qreal> tops(CHVChatView& view)
{
    QList<qreal> result;
    for (int i = 0; i < view.getCount(); ++i)
        result << view.getItem(i)->rect().top();
    return result;
}

// QTest's mouseMove only moves the cursor; a drag needs real move events.
void moveMouse(QWidget* widget, const QPoint& pos, Qt::MouseButtons buttons = Qt::LeftButton)
{
    // A move is caused by no button, hence Qt::NoButton; the buttons argument says what is held
    // down, and that is what makes it a drag. sendEvent() delivers at once, so the effect can be
    // checked on the next line.
    QMouseEvent event(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Message items that are in the graphics scene now.
QSet<QGraphicsItem*> inScene(CHVChatView& view)
{
    const QList<QGraphicsItem*> items = view.scene()->items();
    return QSet<QGraphicsItem*>(items.cbegin(), items.cend());
}

// An item 50 pixels high that adds one to a shared counter when destroyed. Several views may use
// the same counter, so totals add up across them.
class CountedItem : public TestChatItem
{
public:
    CountedItem(const QString& id, int* deleted)
        : TestChatItem(id, 50)
        , m_deleted(deleted)
    {
    }
    ~CountedItem() override { ++*m_deleted; }

private:
    int* m_deleted;
};

// Builds the items of pending rows, keyed by message id: heights come from
// m_heights (50 when not given), keys in m_gone build nothing (a message
// gone since its row was added).
class PendingChatView : public RecordingChatView
{
public:
    using RecordingChatView::RecordingChatView;

    QHash<QString, int> m_heights;
    QSet<QString> m_gone;
    // The keys asked for, in the order of asking, including those in m_gone that built nothing.
    QStringList m_built;
    // When set, rows are built as CountedItem, 50 pixels high whatever m_heights says.
    int* m_deleted = nullptr;

protected:
    CHVChatViewItem* createItem(const QString& key) override
    {
        m_built << key;
        if (m_gone.contains(key))
            return nullptr;
        if (m_deleted)
            return new CountedItem(key, m_deleted);
        return new TestChatItem(key, m_heights.value(key, 50), ITEMTYPE_TEXT, key);
    }
};

// Gives each row the same estimated height, so before anything is built the content is the number
// of keys times the estimate.
QVector<CHVChatView::PendingItem> pendingRows(const QStringList& keys, int estimate)
{
    QVector<CHVChatView::PendingItem> rows;
    for (const QString& key : keys)
        rows.append({ key, estimate });
    return rows;
}

// The upper end is left out: numbered(50, 60) gives "50" to "59".
QStringList numbered(int from, int to)
{
    QStringList keys;
    for (int i = from; i < to; ++i)
        keys << QString::number(i);
    return keys;
}

// Needs a view without vanished rows: getItem() gives null for a row whose message is gone, and
// the result is used unchecked.
QStringList ids(CHVChatView& view)
{
    QStringList result;
    for (int i = 0; i < view.getCount(); ++i)
        result << view.getItem(i)->getMsgID();
    return result;
}

} // namespace

// A slot whose name ends in _data supplies the rows for the test of the same name, which Qt Test
// then runs once for each row, with init() and cleanup() around it.
class TestChatView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void configuration();
    void layoutDeferredUntilFirstResize();
    void itemsAddedBeforeTheLayoutSettles();
    void shortConversationFillsView();
    void addAtBottomScrollsToEnd();
    void growingRowKeepsTheNewestInView_data();
    void growingRowKeepsTheNewestInView();
    void longChatHasNoSidewaysBar();
    void insertAtTop_data();
    void insertAtTop();
    void insertAtTopWhileDeferred();
    void removeAndRelayout();
    void longConversationShowsRowsNearTheViewport();
    void selectionAndCopyReachRowsScrolledAway();
    void itemsAwayFromTheSceneAreOwned();
    void pendingRowsAreBuiltAsTheyComeIntoView();
    void pendingRowsTakeChangesAndMayVanish();
    void selectMapAndMore();
    void dragSelection();
    void pressAndFocusOutUnselect();
    void copy_data();
    void copy();
    void copyWithoutSelection();
    void keys();
    void rightPress_data();
    void rightPress();
    void contextMenuEntries_data();
    void contextMenuEntries();
    void contextMenuRequest();
    void notifications();

private:
    void showView();
    TestChatItem* add(const QString& id, int height, ITEMTYPE type = ITEMTYPE_TEXT, const QString& text = QString(),
        bool atTop = false, bool more = false);
    // Depends on the scroll position at the time of the call, so it has to be called after the bar
    // has moved, not before.
    QPoint viewPos(const QPointF& scenePos) const { return m_view->mapFromScene(scenePos); }

    // A test may reset or replace it to check what destruction does; cleanup() copes with null.
    std::unique_ptr<RecordingChatView> m_view;
};

// A hidden widget gets its resize event when it is shown, so this sets the size but leaves the
// view without a width, and rows added now are not placed yet.
void TestChatView::init()
{
    m_view = std::make_unique<RecordingChatView>();
    m_view->resize(400, 300);
}

void TestChatView::cleanup()
{
    m_view.reset();
}

// Waits for three things in turn: the window on screen, a width from the first resize, and the end
// of the deferred layout. Rows added after that get their rectangles inside addItem().
void TestChatView::showView()
{
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    QTRY_VERIFY(m_view->viewWidth() > 0);
    QTRY_VERIFY(!m_view->layoutDeferred());
}

// The view takes the item over, so the returned pointer is good until the row is removed or the
// view is destroyed. Rows go to the bottom unless atTop is set.
TestChatItem* TestChatView::add(
    const QString& id, int height, ITEMTYPE type, const QString& text, bool atTop, bool more)
{
    auto* item = new TestChatItem(id, height, type, text, more);
    m_view->addItem(item, atTop);
    return item;
}

void TestChatView::configuration()
{
    QCOMPARE(m_view->getViewMode(), CHVChatViewMode_Normal);
    QCOMPARE(m_view->getTwoSideWidth(), 0);
    QCOMPARE(m_view->getTitleMode(), 1);
    QVERIFY(!m_view->getModelAccess());

    int deleted = 0;
    auto* access = new CountedAccess(&deleted);
    {
        auto* config = new CHVChatViewConfiguration(CHVChatViewMode_History, 1000, access, 13);
        {
            // A copy shares the model access; it stays alive while the view's configuration holds it.
            CHVChatViewConfiguration copy(CHVChatViewMode_Normal, 0, nullptr, 1);
            // The copy starts without a model access and takes on the shared one by assignment.
            // Leaving the block destroys the copy, and the count of 0 afterwards shows that the
            // object was not destroyed with it.
            copy = *config;
            QCOMPARE(copy.getModelAccess(), access);
            QCOMPARE(copy.getTitleMode(), 13);
        }
        QCOMPARE(deleted, 0);
        // The view takes over the configuration: nothing here deletes it, and destroying the view
        // must bring the count to 1.
        m_view->configure(config);
        QCOMPARE(m_view->getViewMode(), CHVChatViewMode_History);
        QCOMPARE(m_view->getTwoSideWidth(), 1000);
        QCOMPARE(m_view->getTitleMode(), 13);
        QCOMPARE(m_view->getModelAccess()->getNickName(nullptr), QStringLiteral("张三"));
    }
    m_view.reset();
    QCOMPARE(deleted, 1);

    QVERIFY(CHVChatView::getTwoSide());
    CHVChatView::setTwoSide(false);
    QVERIFY(!CHVChatView::getTwoSide());
    // The setting is static and shared by the views of this program, so it is put back for the
    // tests that follow.
    CHVChatView::setTwoSide(true);
}

void TestChatView::layoutDeferredUntilFirstResize()
{
    TestChatItem* a = add("a", 200);
    TestChatItem* b = add("b", 150);
    TestChatItem* c = add("c", 100);
    QCOMPARE(a->getChatView(), m_view.get());
    // Until the layout runs, a row is counted and knows its view but has an empty rectangle, and
    // the content height stays 0.
    QCOMPARE(c->rect(), QRectF());
    QCOMPARE(m_view->m_nContentHeight, 0);
    QCOMPARE(m_view->getCount(), 3);

    showView();
    const int width = m_view->viewport()->width();
    // Each top is the sum of the heights above it: 0, then 200, then 200 + 150 = 350. The last row
    // of 100 brings the content to 450.
    QCOMPARE(tops(*m_view), (QList<qreal> { 0, 200, 350 }));
    QCOMPARE(b->rect(), QRectF(0, 200, width, 150));
    QCOMPARE(m_view->m_nContentHeight, 450);
    QCOMPARE(m_view->sceneRect(), QRectF(0, 0, width, 450));

    // The view opens on the newest message once the resize has settled.
    QScrollBar* bar = m_view->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QTRY_COMPARE(bar->value(), bar->maximum());

    // From now on additions are placed at once.
    TestChatItem* d = add("d", 40);
    // Checked with no event loop in between. The new row starts at the old content height, 450.
    QCOMPARE(d->rect(), QRectF(0, 450, width, 40));
}

void TestChatView::itemsAddedBeforeTheLayoutSettles()
{
    add("a", 100);
    m_view->show(); // the first resize happens here; the layout settles 100 ms later
    QVERIFY(m_view->viewWidth() > 0);
    QVERIFY(m_view->layoutDeferred());
    TestChatItem* late = add("late", 400);
    // The width is already known at this point, but a row added while the layout is deferred must
    // still wait for it.
    QCOMPARE(late->rect(), QRectF());

    QTRY_VERIFY(!m_view->layoutDeferred());
    // Placed by the settling layout under the first row of 100, which makes 500 in all and is
    // enough for the bar to have a range.
    QCOMPARE(late->rect(), QRectF(0, 100, m_view->viewWidth(), 400));
    QScrollBar* bar = m_view->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    QTRY_COMPARE(bar->value(), bar->maximum());
}

void TestChatView::shortConversationFillsView()
{
    showView();
    add("a", 30);
    add("b", 30);
    // Two rows of 30 come to 60, less than the view, so the scene rectangle takes its height from
    // the view instead, less 8 pixels.
    QCOMPARE(m_view->sceneRect().height(), qreal(m_view->height() - 8));
    m_view->removeAllItems();
    QCOMPARE(m_view->getCount(), 0);
    QCOMPARE(m_view->m_nContentHeight, 0);
    // Clearing the rows brings the content height to 0, but the scene keeps the same least height.
    QCOMPARE(m_view->sceneRect().height(), qreal(m_view->height() - 8));
}

void TestChatView::addAtBottomScrollsToEnd()
{
    showView();
    QScrollBar* bar = m_view->verticalScrollBar();
    QTRY_COMPARE(bar->value(), bar->maximum());
    for (int i = 0; i < 10; ++i) {
        add(QString::number(i), 70);
        // Compared without waiting: the bar's range and its value must both be up to date when
        // addItem() returns.
        QCOMPARE(bar->value(), bar->maximum());
    }
    QVERIFY(bar->maximum() > 0);
    // Nine rows of 70 lie above the tenth: 9 * 70 = 630.
    QCOMPARE(m_view->getItem(9)->rect().top(), 630.0);
}

// The same growth is tried from both reading positions: a view at the end must follow the newest
// row, and one scrolled up must stay where it is.
void TestChatView::growingRowKeepsTheNewestInView_data()
{
    QTest::addColumn<bool>("scrolledUp");
    QTest::newRow("at the newest") << false;
    QTest::newRow("reading older rows") << true;
}

void TestChatView::growingRowKeepsTheNewestInView()
{
    QFETCH(bool, scrolledUp);
    showView();
    QScrollBar* bar = m_view->verticalScrollBar();
    TestChatItem* last = nullptr;
    for (int i = 0; i < 10; ++i)
        last = add(QString::number(i), 70);
    QCOMPARE(bar->value(), bar->maximum());
    if (scrolledUp)
        bar->setValue(100);

    // The newest row's real height arrives (a picture has loaded).
    last->m_height = 250;
    m_view->updateItems();
    // The last row starts at 630 and grows from 70 to 250, so the content is 880, and the maximum
    // is the part of it that does not fit in the viewport.
    QCOMPARE(bar->maximum(), 630 + 250 - m_view->viewport()->height());
    if (scrolledUp) {
        // The reader was at 100 and must not be moved when something below grows.
        QCOMPARE(bar->value(), 100);
        return;
    }
    QCOMPARE(bar->value(), bar->maximum());
    // Checks what is really in view and not just the bar's numbers; one pixel is allowed for
    // rounding.
    const QRectF visible = m_view->mapToScene(m_view->viewport()->rect()).boundingRect();
    QVERIFY2(visible.bottom() >= last->rect().bottom() - 1,
        qPrintable(QStringLiteral("%1 < %2").arg(visible.bottom()).arg(last->rect().bottom())));
}

void TestChatView::longChatHasNoSidewaysBar()
{
    // The panel's thin bar: narrower than the style's own.
    m_view->setStyleSheet(QStringLiteral("QScrollBar:vertical{width:7px;background:transparent;margin:0px;border:0px;}"
                                         "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;}"));
    showView();
    for (int i = 0; i < 10; ++i)
        add(QString::number(i), 70);
    // Ten rows of 70 make 700 in a view 300 high, so the vertical bar has to appear.
    QTRY_VERIFY(m_view->verticalScrollBar()->isVisible());
    QCOMPARE(m_view->verticalScrollBar()->width(), 7);
    QVERIFY(!m_view->horizontalScrollBar()->isVisible());
    // An empty range, and not just a hidden bar: the view cannot be moved sideways by other means
    // either.
    QCOMPARE(m_view->horizontalScrollBar()->maximum() - m_view->horizontalScrollBar()->minimum(), 0);
    // The rows fill the viewport's width, and its height reaches the bottom margin.
    QCOMPARE(m_view->viewWidth(), m_view->viewport()->width());
    // What is left of the widget's height is the frame at top and bottom and the margin of 8.
    QCOMPARE(m_view->viewport()->height(), m_view->height() - 8 - 2 * m_view->frameWidth());
}

void TestChatView::insertAtTop_data()
{
    QTest::addColumn<bool>("withMore");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QList<qreal>>("tops");
    // The new row of 20 goes under the 30 of the more item, so it starts at 30, "a" at 30 + 20 =
    // 50 and "b" at 50 + 50 = 100. Without the more item the tops are 30 less.
    QTest::newRow("under the more item") << true << QStringList { "more", "new", "a", "b" }
                                         << QList<qreal> { 0, 30, 50, 100 };
    QTest::newRow("without a more item") << false << QStringList { "new", "a", "b" } << QList<qreal> { 0, 20, 70 };
}

void TestChatView::insertAtTop()
{
    QFETCH(bool, withMore);
    QFETCH(QStringList, order);
    QFETCH(QList<qreal>, tops);

    showView();
    if (withMore)
        add("more", 30, ITEMTYPE_NONE, QString(), false, true);
    add("a", 50);
    add("b", 300);
    QCOMPARE(m_view->hasMore(), withMore);
    QScrollBar* bar = m_view->verticalScrollBar();
    // Moves the view off the end, so that finding it there after the insertion means the insertion
    // put it there.
    bar->setValue(0);

    add("new", 20, ITEMTYPE_TEXT, QString(), true);
    QCOMPARE(ids(*m_view), order);
    // The fetched column hides the helper of the same name, hence the leading colons.
    QCOMPARE(::tops(*m_view), tops);
    // The second row from the end is "a" in both orders. Its height must be unchanged by the move.
    QCOMPARE(m_view->getItem(order.size() - 2)->rect().height(), 50.0);
    // The new row, "a" and "b" add up to 20 + 50 + 300 = 370, and the more item adds 30 when
    // present.
    QCOMPARE(m_view->m_nContentHeight, (withMore ? 30 : 0) + 370);
    // Older messages also leave the view on the newest one.
    QCOMPARE(bar->value(), bar->maximum());

    // Hit tests find the moved items at their new places.
    for (int i = 0; i < m_view->getCount(); ++i) {
        CHVChatViewItem* item = m_view->getItem(i);
        QCOMPARE(m_view->scene()->itemAt(item->rect().center(), QTransform()), item);
    }
}

void TestChatView::insertAtTopWhileDeferred()
{
    add("more", 30, ITEMTYPE_NONE, QString(), false, true);
    add("a", 50);
    add("old", 20, ITEMTYPE_TEXT, QString(), true);
    add("older", 20, ITEMTYPE_TEXT, QString(), true);
    // Each insertion goes directly under the more item and above the rows put in before it, so the
    // one added last comes first. Rows that have no position yet must keep to this order too.
    QCOMPARE(ids(*m_view), (QStringList { "more", "older", "old", "a" }));
    showView();
    QCOMPARE(::tops(*m_view), (QList<qreal> { 0, 30, 50, 70 }));
}

void TestChatView::removeAndRelayout()
{
    showView();
    TestChatItem* a = add("a", 40);
    TestChatItem* b = add("b", 60);
    TestChatItem* c = add("c", 80);
    m_view->removeItem(b);
    QCOMPARE(ids(*m_view), (QStringList { "a", "c" }));
    // The row of 60 is gone, so "c" moves from 100 to 40 and the content shrinks from 180 to 120.
    // The view deletes the removed item, so b must not be used from here on.
    QCOMPARE(c->rect().top(), 40.0);
    QCOMPARE(m_view->m_nContentHeight, 120);

    // Hidden items take no room.
    a->setVisible(false);
    // Hiding is a change to the item alone; this lays the rows out again, after which the 80
    // pixels of "c" are all that counts.
    m_view->updateItems();
    QCOMPARE(c->rect().top(), 0.0);
    QCOMPARE(m_view->m_nContentHeight, 80);
}

void TestChatView::longConversationShowsRowsNearTheViewport()
{
    // 200 rows of 50 pixels in a view about 300 high: the scene holds only
    // the rows near what is on screen, and follows the scroll bar.
    QList<TestChatItem*> items;
    // Added before the view is shown, so the whole conversation is placed by the one deferred
    // layout.
    for (int i = 0; i < 200; ++i)
        items << add(QString::number(i), 50, ITEMTYPE_TEXT, QString::number(i));
    showView();
    QScrollBar* bar = m_view->verticalScrollBar();
    QTRY_COMPARE(bar->value(), bar->maximum());
    QCOMPARE(m_view->getCount(), 200);
    QCOMPARE(m_view->m_nContentHeight, 10000);
    // Every row has its place, shown or not.
    QCOMPARE(items[0]->rect().top(), 0.0);
    QCOMPARE(items[120]->rect().top(), 6000.0);

    // Takes the index of the first row on screen and checks that the rows from there to the bottom
    // of the viewport are in the scene and are found by a hit test. The limit of 40 leaves room
    // for some rows above and below the screen but fails if the scene holds the whole
    // conversation.
    const auto checkShown = [&](int firstOnScreen) {
        const QSet<QGraphicsItem*> shown = inScene(*m_view);
        QVERIFY2(shown.size() < 40, qPrintable(QString::number(shown.size())));
        const int onScreen = m_view->viewport()->height() / 50;
        for (int i = firstOnScreen; i < qMin(200, firstOnScreen + onScreen); ++i) {
            QVERIFY2(shown.contains(items[i]), qPrintable(QString::number(i)));
            const QPointF centre = items[i]->rect().center();
            QCOMPARE(m_view->scene()->itemAt(centre, QTransform()), items[i]);
        }
    };
    checkShown(bar->value() / 50);
    QVERIFY(!inScene(*m_view).contains(items[0]));

    bar->setValue(0);
    checkShown(0);
    QVERIFY(!inScene(*m_view).contains(items[199]));
    bar->setValue(5000);
    // Rows are 50 high, so a bar value of 5000 puts row 5000 / 50 = 100 at the top.
    checkShown(100);
    QVERIFY(!inScene(*m_view).contains(items[0]));

    // The item with the keyboard stays in the scene, and keeps the focus.
    m_view->activateWindow();
    m_view->setFocus();
    QTRY_VERIFY(m_view->hasFocus());
    m_view->scene()->setFocusItem(items[100]);
    QCOMPARE(m_view->scene()->focusItem(), items[100]);
    // Row 100 is now 5000 pixels below the top of the screen and would have left the scene if it
    // did not hold the focus. Taking an item out of a scene makes it lose the focus.
    bar->setValue(0);
    QVERIFY(inScene(*m_view).contains(items[100]));
    QCOMPARE(m_view->scene()->focusItem(), items[100]);

    // Older messages at the top move every row, shown or not; the view ends
    // on the newest with the right rows in the scene.
    TestChatItem* older = add("older", 30, ITEMTYPE_TEXT, QString(), true);
    QCOMPARE(m_view->getItem(0), older);
    // The older row is 30 high, so row i now starts at 30 + 50 * i, which gives 30 + 199 * 50 =
    // 9980 for the last one.
    QCOMPARE(items[0]->rect().top(), 30.0);
    QCOMPARE(items[199]->rect().top(), 9980.0);
    QCOMPARE(bar->value(), bar->maximum());
    checkShown(bar->value() / 50);
    QCOMPARE(m_view->scene()->itemAt(items[199]->rect().center(), QTransform()), items[199]);

    // A row taken out: those below move up, in the scene and out of it.
    m_view->removeItem(items[198]);
    // One row of 50 less above it: 9980 - 50 = 9930.
    QCOMPARE(items[199]->rect().top(), 9930.0);
    QCOMPARE(m_view->scene()->itemAt(items[199]->rect().center(), QTransform()), items[199]);
    bar->setValue(0);
    QCOMPARE(m_view->scene()->itemAt(older->rect().center(), QTransform()), older);

    // A new message at the bottom shows at once, wherever the view was.
    TestChatItem* newest = add("newest", 40);
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(m_view->scene()->itemAt(newest->rect().center(), QTransform()), newest);
}

void TestChatView::selectionAndCopyReachRowsScrolledAway()
{
    QList<TestChatItem*> items;
    for (int i = 0; i < 100; ++i)
        items << add(QString::number(i), 50, ITEMTYPE_TEXT, QStringLiteral("m%1").arg(i));
    showView();
    QScrollBar* bar = m_view->verticalScrollBar();
    QTRY_COMPARE(bar->value(), bar->maximum());
    QWidget* vp = m_view->viewport();

    // A drag from the top rows, continued after the wheel brought rows far
    // below into view, selects every row in between.
    bar->setValue(0);
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, viewPos({ 20, 10 }));
    // The bar moves while the button is held, as with the wheel. The press was at y = 10 in the
    // scene, and the drag must go on from that scene point and not from the place on the screen.
    bar->setValue(2000);
    moveMouse(vp, viewPos({ 30, 2020 }));
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, viewPos({ 30, 2020 }));
    // y = 2020 lies in row 40, which covers 2000 to 2050, so rows 0 to 40 are selected and row 41
    // is the first that is not.
    for (int i = 0; i < 100; ++i)
        QVERIFY2(items[i]->isSelected() == (i <= 40), qPrintable(QString::number(i)));

    // The copy holds them all in display order, also those out of the scene.
    QStringList expected;
    for (int i = 0; i <= 40; ++i)
        expected << QStringLiteral("m%1").arg(i);
    m_view->doCopy();
    QCOMPARE(QApplication::clipboard()->text(), expected.join(QLatin1Char('\n')));

    // A selection made away from the view survives scrolling back and forth.
    bar->setValue(bar->maximum());
    items[99]->setSelected(true);
    bar->setValue(0);
    bar->setValue(bar->maximum());
    // Row 0 is still selected from the drag: setSelected() on one row does not clear the others,
    // and neither does scrolling.
    QVERIFY(items[99]->isSelected() && items[0]->isSelected());

    // A new press clears the selection everywhere.
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, viewPos({ 20, bar->value() + 10.0 }));
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, viewPos({ 20, bar->value() + 10.0 }));
    for (int i = 0; i < 100; ++i)
        QVERIFY2(!items[i]->isSelected(), qPrintable(QString::number(i)));
}

void TestChatView::itemsAwayFromTheSceneAreOwned()
{
    int deleted = 0;
    // Uses whatever view m_view holds at the time of the call, so the same lambda also fills the
    // view made further down.
    const auto fill = [&] {
        for (int i = 0; i < 100; ++i)
            m_view->addItem(new CountedItem(QString::number(i), &deleted));
    };
    fill();
    showView();
    // Makes sure that some rows are outside the scene, as the counts below are about those:
    // deleting the scene's items alone would not reach them.
    QVERIFY(inScene(*m_view).size() < 100);
    m_view->removeAllItems();
    // Counts the destructor calls, so a row missed gives less than 100 and one deleted twice gives
    // more or crashes.
    QCOMPARE(deleted, 100);
    QVERIFY(m_view->scene()->items().isEmpty());

    fill();
    m_view->removeItem(m_view->getItem(0)); // away from the scene: the view is at the bottom
    QCOMPARE(deleted, 101);
    m_view.reset();
    // The second filling has 99 rows left after the removal: 101 + 99 = 200.
    QCOMPARE(deleted, 200);

    // A view never shown deletes its items too.
    m_view = std::make_unique<RecordingChatView>();
    fill();
    m_view.reset();
    QCOMPARE(deleted, 300);
}

void TestChatView::pendingRowsAreBuiltAsTheyComeIntoView()
{
    // 300 rows estimated at 40 pixels whose bubbles are 20 to 110 high.
    PendingChatView view;
    view.resize(400, 300);
    // The heights repeat as 20, 50, 80, 110. They average 65, so the 300 rows really take 19500
    // pixels against an estimate of 300 * 40 = 12000, and the positions must change as rows are
    // built.
    const auto real = [](int row) { return 20 + (row % 4) * 30; };
    for (int i = 0; i < 300; ++i)
        view.m_heights.insert(QString::number(i), real(i));
    view.addPendingItems(pendingRows(numbered(0, 300), 40));
    QCOMPARE(view.getCount(), 300);
    QCOMPARE(view.m_nContentHeight, 300 * 40);
    // Counting rows and summing up their estimates must not build anything.
    QVERIFY(view.m_built.isEmpty());

    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY(!view.layoutDeferred());
    QScrollBar* bar = view.verticalScrollBar();
    QTRY_COMPARE(bar->value(), bar->maximum());
    CHVChatViewScene* scene = view.getScene();

    // Only the rows around the screen have bubbles; the newest is on screen
    // at the very bottom, and the scroll range counts real heights where
    // they are known and estimates elsewhere.
    QVERIFY2(view.m_built.size() < 40, qPrintable(view.m_built.join(',')));
    QVERIFY(!view.m_built.contains(QStringLiteral("150")));
    // getBuiltItem() gives null for a row still pending and does not build it, so the test can
    // look without changing what it looks at; getItem() would build the row.
    auto* newest = static_cast<CHVChatViewItem*>(scene->getBuiltItem(299));
    QVERIFY(newest);
    int expected = 0;
    // Recomputes the content height row by row: the real height where an item exists, the estimate
    // of 40 where none does.
    for (int i = 0; i < 300; ++i)
        expected += scene->getBuiltItem(i) ? real(i) : 40;
    QCOMPARE(view.m_nContentHeight, expected);
    QCOMPARE(view.sceneRect().height(), qreal(expected));
    QCOMPARE(newest->rect().bottom(), qreal(expected));
    QCOMPARE(view.scene()->itemAt(newest->rect().center(), QTransform()), newest);

    // A jump to rows never built: the row that the estimates put at the top
    // of the screen stays there while the rows above get their real heights.
    bar->setValue(100 * 40);
    auto* atTop = static_cast<CHVChatViewItem*>(scene->getBuiltItem(100));
    // Row 99 is built as a neighbour above the screen and is really 20 + 3 * 30 = 110 high, not
    // 40. Row 100 therefore moves down in the scene, and the view has to scroll along to keep it
    // at the top.
    QVERIFY(atTop && scene->getBuiltItem(99));
    QVERIFY(!scene->getBuiltItem(50));
    QCOMPARE(view.mapToScene(0, 0).y(), atTop->rect().top());
    QCOMPARE(view.scene()->itemAt(atTop->rect().center(), QTransform()), atTop);

    // Paged from the top to the bottom, every row is built once and placed
    // under the one before, those built first included.
    bar->setValue(0);
    // The value and the maximum are read again in each round, since building rows on the way
    // changes the range and can move the bar.
    while (bar->value() < bar->maximum())
        bar->setValue(bar->value() + bar->pageStep());
    // The keys are recorded at each request, so 300 entries also mean that no row was built a
    // second time, including those seen at the bottom and after the jump.
    QCOMPARE(view.m_built.size(), 300);
    int y = 0;
    for (int i = 0; i < 300; ++i) {
        // By now the rows are all built, so getItem() just looks them up, and the tops must be
        // sums of real heights with no estimate left over.
        QCOMPARE(view.getItem(i)->rect().top(), qreal(y));
        y += real(i);
    }
    QCOMPARE(view.m_nContentHeight, y);
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(view.scene()->itemAt(newest->rect().center(), QTransform()), newest);
}

void TestChatView::pendingRowsTakeChangesAndMayVanish()
{
    int deleted = 0;
    int built = 0;
    {
        PendingChatView view;
        view.resize(400, 300);
        view.m_deleted = &deleted;
        view.addPendingItems(pendingRows(numbered(0, 50), 40));
        // Asking for a row builds it, even in a view that was never shown, and builds no other
        // row.
        CHVChatViewItem* early = view.getItem(0);
        QCOMPARE(view.m_built, QStringList { "0" });
        QCOMPARE(early->getChatView(), &view);

        // A change to all items reaches the rows pending then when they are
        // built, and not rows added after it.
        view.applyToAllItems([](CHVChatViewItem* item) { item->setHasUnread(true); });
        // Added after the change, so rows 50 to 59 must not get the unread mark, while row 49,
        // pending when the change was made, gets it on being built.
        view.addPendingItems(pendingRows(numbered(50, 60), 40));
        QVERIFY(early->getHasUnread());
        QVERIFY(view.getItem(49)->getHasUnread());
        QVERIFY(!view.getItem(55)->getHasUnread());
        // Rows 0, 49 and 55, the three asked for with getItem() so far.
        QCOMPARE(view.getScene()->getBuiltItems().size(), 3);

        // A row built while the select map is held keeps what it is given.
        view.getScene()->ItemSelectMap()[view.getItem(20)] = true;
        QCOMPARE(view.getScene()->ItemSelectMap().value(view.getItem(20)), true);
        // The default is true, so getting false shows that the row has an entry and is not simply
        // missing.
        QCOMPARE(view.getScene()->ItemSelectMap().value(early, true), false);

        // The view deletes every item built, shown or not.
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(!view.layoutDeferred());
        // Noted before the block ends, because the view and its list are gone when the count of
        // deleted items is compared.
        built = view.m_built.size();
        QVERIFY(built > 3);
    }
    QCOMPARE(deleted, built);

    // Rows whose message went away before they were built leave no gap.
    PendingChatView view;
    view.resize(400, 300);
    view.m_gone = { QStringLiteral("gone1"), QStringLiteral("gone2") };
    view.addPendingItems(pendingRows({ "a", "gone1", "b", "gone2" }, 40));
    QCOMPARE(view.getCount(), 4);
    // The row is still counted when its item is asked for and turns out to be gone, so callers
    // have to expect null from getItem().
    QVERIFY(!view.getItem(3));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY(!view.layoutDeferred());
    QCOMPARE(ids(view), (QStringList { "a", "b" }));
    // The two rows that are left are 50 high, so "b" follows "a" directly at 50 and the content is
    // 100, with nothing kept of the estimates for the vanished rows.
    QCOMPARE(view.getItem(1)->rect().top(), 50.0);
    QCOMPARE(view.m_nContentHeight, 100);
}

void TestChatView::selectMapAndMore()
{
    QVERIFY(!m_view->hasMore());
    TestChatItem* a = add("a", 40);
    QVERIFY(!m_view->hasMore());
    // A reference to the scene's own map and not a copy, so the checks below see later changes to
    // it.
    auto& map = m_view->getScene()->ItemSelectMap();
    // A new row is entered as not selected. The default of true tells a stored false from a
    // missing entry.
    QCOMPARE(map.value(a, true), false);
    m_view->modifySelectItem(a, true);
    QCOMPARE(map.value(a), true);

    TestChatItem stranger("x", 10);
    // The item lives on the stack and was never added. It must not get an entry in the map, and
    // removeItem() must not delete it.
    m_view->modifySelectItem(&stranger, true);
    QVERIFY(!map.contains(&stranger));
    m_view->removeItem(&stranger); // not the view's: left alone
    QCOMPARE(m_view->getCount(), 1);

    m_view->removeItem(a);
    // The entry goes together with the item, so no key is left pointing to a deleted object.
    QVERIFY(map.isEmpty());
}

void TestChatView::dragSelection()
{
    showView();
    QList<TestChatItem*> items;
    for (int i = 0; i < 4; ++i)
        items << add(QString::number(i), 50);
    QWidget* vp = m_view->viewport();

    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, viewPos({ 20, 10 }));
    // The rectangle runs from y = 10 to 120 and touches rows 0, 1 and 2, the last covering 100 to
    // 150. Row 3 starts at 150.
    moveMouse(vp, viewPos({ 30, 120 }));
    QVERIFY(items[0]->isSelected() && items[1]->isSelected() && items[2]->isSelected());
    QVERIFY(!items[3]->isSelected());

    // Shrinking the rectangle keeps what it touched.
    moveMouse(vp, viewPos({ 30, 60 }));
    QVERIFY(items[2]->isSelected());
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, viewPos({ 30, 60 }));
    moveMouse(vp, viewPos({ 30, 190 }), Qt::NoButton); // not dragging any more
    QVERIFY(!items[3]->isSelected());

    // A new press starts afresh; a drag inside one bubble selects no items.
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, viewPos({ 20, 160 }));
    QCOMPARE(m_view->scene()->selectedItems().size(), 0);
    moveMouse(vp, viewPos({ 150, 170 }));
    // Both points lie in row 3 and left of x = 200, inside its bubble, where a drag is not a
    // selection of whole items.
    QCOMPARE(m_view->scene()->selectedItems().size(), 0);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, viewPos({ 150, 170 }));
}

void TestChatView::pressAndFocusOutUnselect()
{
    // A second window with a line edit gives the focus somewhere to go at the end of the test.
    QWidget window;
    auto* edit = new QLineEdit(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    showView();
    m_view->activateWindow();
    m_view->setFocus();
    // Losing the focus can only be observed if the view has it first, and the window system grants
    // it with a delay.
    QTRY_VERIFY(m_view->hasFocus());

    TestChatItem* a = add("a", 50);
    TestChatItem* b = add("b", 50);
    QWidget* vp = m_view->viewport();

    // Press and release on one item: the next press lets that item drop its text selection.
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, viewPos({ 20, 10 }));
    moveMouse(vp, viewPos({ 40, 20 }));
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, viewPos({ 40, 20 }));
    // Puts the item into the text-selected state directly. The next press is at y = 70, in the
    // other row, and must clear it.
    a->selectedItem(true);
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, viewPos({ 20, 70 }));
    QVERIFY(!a->isTextSelected());
    moveMouse(vp, viewPos({ 20, 20 }));
    // The drag goes upwards this time, from the second row into the first, and must select both
    // just the same.
    QVERIFY(a->isSelected() && b->isSelected());
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, viewPos({ 20, 20 }));
    QVERIFY(m_view->hasFocus());

    // Focus moving to another widget drops the selection.
    window.activateWindow();
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    // Focus changes between windows arrive through the event loop, hence the wait.
    QTRY_VERIFY(!a->isSelected() && !b->isSelected());
}

void TestChatView::copy_data()
{
    // The numbers are cast to ITEMTYPE in the test: 1 is text and 4 is an image. The types and
    // texts columns run in parallel.
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("plain"); // empty: HTML expected
    QTest::addColumn<QString>("html");

    // The text "100%1" must come out unchanged, which it would not if it were used as a pattern
    // for QString::arg(). The row with an image does the same with "%2".
    QTest::newRow("text items") << QList<int> { 1, 1, 1 } << QStringList { "第一", "two\nlines", "100%1" }
                                << "第一\ntwo\nlines\n100%1"
                                << "";
    QTest::newRow("other types skipped") << QList<int> { 1, 3, 5, 1 } << QStringList { "a", "f.pdf", "v.amr", "b" }
                                         << "a\nb"
                                         << "";
    QTest::newRow("empty texts skipped") << QList<int> { 1, 1 } << QStringList { "", "b" } << "b"
                                         << "";
    // One image among the items turns the whole copy into HTML: texts are escaped, line breaks
    // become <br />, and each item gets a div of its own.
    QTest::newRow("image switches to html")
        << QList<int> { 1, 4, 1 } << QStringList { "<b>x</b> & %2", "/tmp/p.png", "line\nnext" } << ""
        << "<html><body><div>&lt;b&gt;x&lt;/b&gt; &amp; %2</div><div><img src=\"/tmp/p.png\" /></div>"
           "<div>line<br />next</div></body></html>";
    QTest::newRow("image path escaped") << QList<int> { 4 } << QStringList { "/tmp/a\"><script>.png" } << ""
                                        << "<html><body><div><img src=\"/tmp/a&quot;&gt;&lt;script&gt;.png\" />"
                                           "</div></body></html>";
}

void TestChatView::copy()
{
    QFETCH(QList<int>, types);
    QFETCH(QStringList, texts);
    QFETCH(QString, plain);
    QFETCH(QString, html);

    showView();
    QList<TestChatItem*> items;
    for (int i = 0; i < types.size(); ++i)
        items << add(QString::number(i), 40, ITEMTYPE(types[i]), texts[i]);
    // Selection order does not matter: the copy follows the display order.
    for (int i = items.size() - 1; i >= 0; --i)
        items[i]->setSelected(true);

    m_view->doCopy();
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    QVERIFY(mime);
    // Exactly one format may be on the clipboard. An empty html column means plain text without
    // HTML; otherwise HTML without a plain text version.
    if (html.isEmpty()) {
        QCOMPARE(mime->text(), plain);
        QVERIFY(!mime->hasHtml());
    } else {
        QCOMPARE(mime->html(), html);
        QVERIFY(!mime->hasText());
    }
}

void TestChatView::copyWithoutSelection()
{
    showView();
    add("a", 50, ITEMTYPE_TEXT, "first");
    add("b", 50, ITEMTYPE_TEXT, "second");
    // A marker: if it is still there after doCopy(), nothing was written to the clipboard.
    QApplication::clipboard()->setText("kept");

    // Remembered points on different items: nothing is copied.
    m_view->m_pressPoint = QPointF(20, 10);
    // y = 10 is in the first row and y = 60 in the second, so the two points do not agree on one
    // item.
    m_view->m_currentPoint = QPointF(20, 60);
    m_view->doCopy();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));

    // Both on one item: that item alone.
    m_view->m_pressPoint = QPointF(20, 60);
    // 60 and 70 both fall in the second row, which covers 50 to 100, so its text is copied
    // although it is not selected.
    m_view->m_currentPoint = QPointF(30, 70);
    m_view->doCopy();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("second"));
}

void TestChatView::keys()
{
    showView();
    TestChatItem* a = add("a", 50, ITEMTYPE_TEXT, "hello");
    TestChatItem* b = add("b", 50, ITEMTYPE_TEXT, "world");
    // Keys that the view passes on go to the scene's focus item, whose m_keys shows which ones
    // arrived.
    m_view->scene()->setFocusItem(a);
    m_view->setFocus();
    QTRY_VERIFY(m_view->hasFocus());

    QTest::keyClick(m_view.get(), Qt::Key_Left);
    QTest::keyClick(m_view.get(), Qt::Key_Right);
    QTest::keyClick(m_view.get(), Qt::Key_A);
    // Left and Right are kept back by the view; the letter is passed on.
    QCOMPARE(a->m_keys, QList<int> { Qt::Key_A });

    a->setSelected(true);
    b->setSelected(true);
    QApplication::clipboard()->setText("kept");
    QTest::keyClick(m_view.get(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("hello\nworld"));

    QTest::keyClick(m_view.get(), Qt::Key_R, Qt::ControlModifier);
    // Control with R does nothing until setCanCollect(true) has been called.
    QVERIFY(m_view->m_notifications.isEmpty());
    m_view->setCanCollect(true);
    QTest::keyClick(m_view.get(), Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(m_view->m_notifications.size(), 1);
    // Two items are selected, yet there is one notification, and it carries the second row
    // although the first has the focus.
    QCOMPARE(m_view->m_notifications.first(), qMakePair(20, static_cast<CHVChatViewItem*>(b)));

    // Without Control, C and R are plain keys.
    QApplication::clipboard()->setText("kept");
    QTest::keyClick(m_view.get(), Qt::Key_C);
    QTest::keyClick(m_view.get(), Qt::Key_R);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));
    QCOMPARE(m_view->m_notifications.size(), 1);
}

// Two rows of 50 end at y = 100 and the bubbles at x = 200. So (50, 20) is on a bubble, (300, 20)
// is in the first row beside it, and (50, 200) is below both rows.
void TestChatView::rightPress_data()
{
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<bool>("emitted");
    QTest::newRow("on a bubble") << QPointF(50, 20) << false;
    QTest::newRow("beside a bubble") << QPointF(300, 20) << true;
    QTest::newRow("below the last message") << QPointF(50, 200) << true;
}

void TestChatView::rightPress()
{
    QFETCH(QPointF, at);
    QFETCH(bool, emitted);
    showView();
    add("a", 50);
    add("b", 50);
    m_view->setContextMenuPolicy(Qt::NoContextMenu); // the menu itself is tested elsewhere
    QSignalSpy spy(m_view.get(), &CHVChatView::sgRightClick);
    QTest::mousePress(m_view->viewport(), Qt::RightButton, Qt::NoModifier, viewPos(at));
    QTest::mouseRelease(m_view->viewport(), Qt::RightButton, Qt::NoModifier, viewPos(at));
    QCOMPARE(spy.count(), emitted ? 1 : 0);
    // The signal and the call to setAllCanSelected() go together: a press on a bubble causes
    // neither.
    QCOMPARE(m_view->m_canSelectedCalls.size(), emitted ? 1 : 0);
    if (emitted)
        QCOMPARE(m_view->m_canSelectedCalls.first(), qMakePair(true, false));
}

void TestChatView::contextMenuEntries_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QList<int>>("codes"); // notification of each entry, 0: none, -1: copies
    QTest::addColumn<bool>("selects");

    QTest::newRow("text") << 1 << QStringList { "复制", "转发", "收藏" } << QList<int> { -1, 13, 12 } << true;
    // The first entry has code 0: triggering it must neither notify nor touch the clipboard.
    QTest::newRow("file") << 3 << QStringList { "查看", "转发", "收藏", "另存为" } << QList<int> { 0, 13, 12, 17 }
                          << true;
    QTest::newRow("image") << 4 << QStringList { "查看", "复制", "转发", "收藏", "另存为" }
                           << QList<int> { 7, -1, 13, 12, 17 } << true;
    QTest::newRow("voice") << 5 << QStringList { "播放", "转发", "收藏" } << QList<int> { 8, 13, 12 } << false;
    QTest::newRow("quote") << 8 << QStringList { "查看" } << QList<int> { 16 } << false;
    QTest::newRow("inquiry") << 10 << QStringList { "查看" } << QList<int> { 16 } << false;
    QTest::newRow("order") << 11 << QStringList { "查看" } << QList<int> { 16 } << false;
    QTest::newRow("card") << 12 << QStringList { "联系" } << QList<int> { 14 } << false;
    // Types without a menu have an empty list, for which the test expects a null pointer and not
    // an empty menu.
    QTest::newRow("expression") << 2 << QStringList {} << QList<int> {} << false;
    QTest::newRow("notice") << 7 << QStringList {} << QList<int> {} << false;
}

void TestChatView::contextMenuEntries()
{
    QFETCH(int, type);
    QFETCH(QStringList, entries);
    QFETCH(QList<int>, codes);
    QFETCH(bool, selects);

    showView();
    TestChatItem* item = add("a", 50, ITEMTYPE(type), "text");
    m_view->m_pContextItem = item; // as a menu request at the bubble sets it

    // The menu belongs to the caller, here the unique_ptr.
    std::unique_ptr<QMenu> menu(m_view->createContextMenu(item));
    if (entries.isEmpty()) {
        QVERIFY(!menu);
        return;
    }
    QVERIFY(menu);
    // Building the menu already selects the item for the types marked so in the table, before any
    // entry is chosen.
    QCOMPARE(item->isSelected(), selects);
    QVERIFY(menu->styleSheet().contains("#2dabf9"));
    QStringList texts;
    const auto actions = menu->actions();
    for (int i = 0; i < actions.size(); ++i) {
        texts << actions[i]->text();
        QVERIFY(actions[i]->shortcut().isEmpty());
        // The marker and the list are set afresh for each entry, so that each action is judged by
        // its own effect.
        QApplication::clipboard()->setText("kept");
        m_view->m_notifications.clear();
        actions[i]->trigger();
        // value() gives 0 past the end of the list, so an unexpected extra entry does not read out
        // of range here and is caught by the comparison of the texts at the end.
        if (codes.value(i) > 0)
            QCOMPARE(m_view->m_notifications, (QList<QPair<int, CHVChatViewItem*>> { { codes[i], item } }));
        else
            QVERIFY(m_view->m_notifications.isEmpty());
        // Copy replaces the clipboard (a text item with its text, an image item with its image,
        // once decoded off the GUI thread).
        if (codes.value(i) == -1)
            QTRY_VERIFY(QApplication::clipboard()->text() != QLatin1String("kept"));
        else
            QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));
    }
    QCOMPARE(texts, entries);
}

void TestChatView::contextMenuRequest()
{
    showView();
    TestChatItem* voice = add("v", 50, ITEMTYPE_VOICE);
    TestChatItem* image = add("i", 50, ITEMTYPE_IMAGE, "/tmp/x.png");
    add("n", 50, ITEMTYPE_NOTICE);

    // Runs the modal menu and picks one entry.
    const auto pick = [&](const QPointF& at, const QString& entry) {
        QStringList shown;
        QTimer::singleShot(0, m_view.get(), [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // When no menu opened, the shot runs after pick() has returned. It must leave here,
            // before it touches shown and entry, which it holds by reference.
            if (!menu)
                return;
            for (QAction* action : menu->actions()) {
                shown << action->text();
                if (action->text() == entry)
                    action->trigger();
            }
            menu->close();
        });
        emit m_view->customContextMenuRequested(viewPos(at));
        return shown;
    };

    // Rows are 50 high: y = 20 is the voice item, 70 the image and 120 the notice.
    QCOMPARE(pick({ 20, 20 }, "播放"), (QStringList { "播放", "转发", "收藏" }));
    QCOMPARE(m_view->m_notifications.last(), qMakePair(8, static_cast<CHVChatViewItem*>(voice)));
    QCOMPARE(pick({ 20, 70 }, "收藏").size(), 5);
    QCOMPARE(m_view->m_notifications.last(), qMakePair(12, static_cast<CHVChatViewItem*>(image)));
    QCOMPARE(pick({ 20, 70 }, "查看").size(), 5);
    QCOMPARE(m_view->m_notifications.last(), qMakePair(7, static_cast<CHVChatViewItem*>(image)));

    const int count = m_view->m_notifications.size();
    QCOMPARE(pick({ 300, 20 }, "收藏"), QStringList()); // beside the bubble: no menu
    QCOMPARE(pick({ 20, 120 }, "收藏"), QStringList()); // notice line: no menu
    QCOMPARE(pick({ 20, 250 }, "收藏"), QStringList()); // empty area: no menu
    QCOMPARE(m_view->m_notifications.size(), count);
    // A shot left over would fire inside the next menu and use locals of a pick() that has already
    // returned.
    QApplication::processEvents(); // let the single shots that found no menu run out

    // Messages cleared while the menu is open: its entries act on nothing.
    QTimer::singleShot(0, m_view.get(), [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        // Deletes the item the menu was opened for. Its entries stay in the open menu, so each
        // must find out when triggered that there is nothing left to act on.
        m_view->removeAllItems();
        for (QAction* action : menu->actions())
            action->trigger();
        menu->close();
    });
    emit m_view->customContextMenuRequested(viewPos({ 20, 70 }));
    // Reached after the menu has closed; the count must be the one from before it was opened.
    QCOMPARE(m_view->m_notifications.size(), count);
}

void TestChatView::notifications()
{
    // The view is never shown here: notifications do not depend on the layout.
    TestChatItem* a = add("a", 50);
    m_view->doItemNotify(31, a);
    m_view->doLinkNotify("http://example.com/x");
    QCOMPARE(m_view->m_notifications, (QList<QPair<int, CHVChatViewItem*>> { { 31, a } }));
    QCOMPARE(m_view->m_links, QStringList { "http://example.com/x" });
    // The second way in: a signal on the notify object must reach the same hook as doItemNotify().
    emit m_view->getNotify()->itemNotify(5, a);
    QCOMPARE(m_view->m_notifications.size(), 2);
}

// Widgets, the clipboard and focus need a QApplication, which this macro creates.
QTEST_MAIN(TestChatView)
#include "tst_chatview.moc"
