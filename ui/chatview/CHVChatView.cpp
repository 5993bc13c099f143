/*
 * Shows a long list of chat rows in a graphics scene that holds chiefly the rows near the
 * viewport. Rows may be added as keys with estimated heights; layOutBetween builds and measures
 * those that come into reach, and repeats because real heights move the rows below. m_itemTops is
 * valid for the rows before m_topsFrom, and m_nContentHeight is the sum of the row heights; both
 * have to follow any change of a row. Scrolling and layout lead to syncShownItems, which picks the
 * items the scene holds. The rest turns mouse, keyboard and menu input into selection, copying and
 * notifications.
 */
#include "CHVChatView.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <vector>

#include "CHVChatViewItem.h"
#include "CHVChatViewScene.h"
#include "IChatViewModelAccess.h"

namespace {

// Delay between a resize and on_timeout, which ends the deferred layout and may scroll to the
// newest row.
constexpr int kResizeSettleMs = 100;
constexpr int kBottomMargin = 8;
// Also the least height updateSceneRect gives the scene's own rectangle.
constexpr int kInitialSceneSide = 300;
// Passes of laying out rows near the viewport: each corrects estimates that
// may bring further rows into reach.
constexpr int kMaxLayoutPasses = 16;

// Type codes handed to OnItemNotify, where a subclass tells the actions apart by number.
constexpr int kNotifyOpen = 7;
constexpr int kNotifyPlay = 8;
constexpr int kNotifyCollect = 12;
constexpr int kNotifyTransmit = 13;
constexpr int kNotifyContact = 14;
constexpr int kNotifyView = 16;
constexpr int kNotifySaveAs = 17;
constexpr int kNotifyCollectLast = 20;

constexpr auto kMenuStyle = "QMenu{background-color:white; border:1px solid #D3DCE6; padding:0px 0px;}"
                            "QMenu::item{background-color:transparent; height:30px; padding:0px 30px;}"
                            "QMenu::item:selected{background-color:#2dabf9;}";

// A negative weight leaves the QFont default in place.
QFont makeFont(int pixelSize, bool underline, int weight)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setUnderline(underline);
    if (weight >= 0)
        font.setWeight(weight);
    return font;
}

// The type test makes the static_cast valid. Null and items of other types give null, so callers
// can pass whatever the scene returns.
CHVChatViewItem* asMessageItem(QGraphicsItem* item)
{
    return item && item->type() == CHVChatViewItem::Type ? static_cast<CHVChatViewItem*>(item) : nullptr;
}

} // namespace

// Shared by all views of the process: setTwoSide changes it for every one of them.
bool CHVChatView::m_bTwoSide = true;

CHVChatView::CHVChatView(QWidget* parent)
    : QGraphicsView(parent)
{
    m_infoFont = makeFont(12, false, -1);
    m_infoHoverFont = makeFont(12, true, -1);
    m_titleFont = makeFont(12, false, -1);
    m_textFont = makeFont(14, false, -1);
    m_textHoverFont = makeFont(14, true, -1);
    m_suppleFont = makeFont(14, false, -1);
    m_quoteFont = makeFont(14, false, -1);
    m_inquiryFont = makeFont(14, false, -1);
    m_fileFont = makeFont(14, false, -1);
    m_orderFont = makeFont(14, false, -1);
    m_priceFont = makeFont(16, false, -1);
    m_attributeFont = makeFont(14, false, -1);
    m_attributeHoverFont = makeFont(14, true, -1);
    m_detailFont = makeFont(14, false, -1);
    m_detailHoverFont = makeFont(14, true, -1);
    m_avatarBkColor = QColor(QStringLiteral("#3296FA"));
    m_selectedImageColor = QColor(0, 0, 0, 156);
    m_infoNormalBkColor = QColor(214, 214, 214);
    m_infoNormalColor = QColor(255, 255, 255);
    m_infoMoreColor = QColor(118, 181, 196);
    m_selfTitleColor = QColor(33, 167, 212);
    m_othersTitleColor = QColor(246, 128, 22);
    m_titleHistorySelfColor = QColor(33, 167, 212);
    m_titleHistoryOtherColor = QColor(246, 128, 22);
    m_textSelfColor = QColor(35, 35, 35);
    m_textOtherColor = QColor(35, 35, 35);
    m_textHistorySelfColor = QColor(35, 35, 35);
    m_textHistoryOtherColor = QColor(35, 35, 35);
    m_bubbleSelfBorderColor = QColor(191, 191, 191);
    m_bubbleOtherBorderColor = QColor(191, 191, 191);
    m_bubbleSelfBkColor = QColor(210, 210, 210);
    m_bubbleSelfHoverBkColor = QColor(210, 210, 210);
    m_bubbleOtherBkColor = QColor(255, 255, 255);
    m_bubbleOtherHoverBkColor = QColor(255, 255, 255);
    m_selectedBkColor = QColor(51, 153, 255);
    m_selectedTextColor = QColor(255, 255, 255);
    m_bubbleObjectBkColor = QColor(255, 255, 255);
    m_bubbleObjectBorderColor = QColor(255, 255, 255);
    m_suppleBkColor = QColor(196, 226, 234);
    m_suppleBorderColor = QColor(196, 226, 234);
    m_suppleTextColor = QColor(35, 35, 35);
    m_quoteBkColor = QColor(QStringLiteral("#ff9602"));
    m_quoteBorderColor = QColor(QStringLiteral("#ff9602"));
    m_quoteTextColor = QColor(255, 255, 255);
    m_inquiryBkColor = QColor(QStringLiteral("#feda62"));
    m_inquiryBorderColor = QColor(QStringLiteral("#feda62"));
    m_inquiryTextColor = QColor(35, 35, 35);
    m_fileBkColor = QColor(50, 180, 238);
    m_fileBorderColor = QColor(50, 180, 238);
    m_fileTextColor = QColor(255, 255, 255);
    m_cardBkColor = QColor(QStringLiteral("#3496F8"));
    m_cardBorderColor = QColor(QStringLiteral("#3496F8"));
    m_cardTextColor = QColor(QStringLiteral("#ffffff"));
    m_orderBkColor = QColor(QStringLiteral("#feda62"));
    m_orderBkColor2 = QColor(QStringLiteral("#feda62"));
    m_orderBorderColor = QColor(QStringLiteral("#feda62"));
    m_orderTextColor = QColor(QStringLiteral("#ffffff"));
    m_priceColor = QColor(247, 51, 51);
    m_audioErrorColor = QColor(247, 51, 51);
    m_suppleAttributeColor = QColor(126, 195, 211);
    m_quoteAttributeColor = QColor(126, 195, 211);
    m_inquiryAttributeColor = QColor(126, 195, 211);
    m_fileAttributeColor = QColor(126, 195, 211);
    m_orderAttributeColor = QColor(126, 195, 211);
    m_detailColor = QColor(126, 195, 211);
    m_motTitleFont = makeFont(12, false, 75);
    m_motFont16 = makeFont(16, false, -1);
    m_motFont14 = makeFont(14, false, -1);
    m_motFont12 = makeFont(12, false, -1);
    m_motFontHover12 = makeFont(12, true, -1);
    m_motFont10 = makeFont(10, false, -1);
    m_transferAgencyColor = QColor(QStringLiteral("#ffffff"));
    m_agentOperateTextColor = QColor(QStringLiteral("#454545"));
    m_agentOperateBkColor = QColor(QStringLiteral("#ffffff"));
    m_agentOperateBorderColor = QColor(QStringLiteral("#e8e8e8"));
    m_separateLineColor = QColor(QStringLiteral("#e8e8e8"));
    m_motInquiryBorderColor = QColor(QStringLiteral("#feda62"));
    m_motInquiryBkColor = QColor(QStringLiteral("#feda62"));
    m_motInquiryTitleColor = QColor(QStringLiteral("#ffffff"));
    m_motBubbleBorderColor = QColor(QStringLiteral("#20a0ff"));
    m_motBubbleBkColor = QColor(QStringLiteral("#ffffff"));
    m_motCarModelColor = QColor(QStringLiteral("#222222"));
    m_motVINColor = QColor(QStringLiteral("#5f5f5f"));
    m_motSuppleColor = QColor(QStringLiteral("#8f8e8e"));
    m_motAttributeColor = QColor(QStringLiteral("#8f8e8e"));
    m_motImportentTipColor = QColor(QStringLiteral("#5f5f5f"));
    m_motPayrollBorderColor = QColor(QStringLiteral("#ffffff"));
    m_motPayrollBkColor = QColor(QStringLiteral("#14B4FF"));

    setViewportMargins(0, 0, 0, kBottomMargin);
    // Rows are laid out at the viewport's width: nothing scrolls sideways. Beside
    // a thin styled vertical bar the graphics view reserves the style's default
    // width and would offer the difference as a horizontal range.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Setting the range emits rangeChanged again, this time with 0 and 0, and the test ends the
    // recursion there.
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this](int minimum, int maximum) {
        if (minimum != 0 || maximum != 0)
            horizontalScrollBar()->setRange(0, 0);
    });
    m_pScene = new CHVChatViewScene(this);
    // The scene holds only the items near the viewport (see syncShownItems):
    // a spatial index over a few dozen rows costs more than it saves.
    m_pScene->setItemIndexMethod(QGraphicsScene::NoIndex);
    setScene(m_pScene);
    m_pScene->setSceneRect(0, 0, kInitialSceneSide, kInitialSceneSide);
    // A pending row holds just its key and its change number. The scene gets its item through this
    // call, and the number tells buildRow which logged changes the row has missed.
    m_pScene->setBuilder([this](const CHVChatViewScene::Row& row) { return buildRow(row.key, row.added); });
    // Scrolling brings other rows into reach, by the user or by the view's own setValue calls;
    // m_bSyncing keeps the latter from nesting.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &CHVChatView::syncShownItems);

    connect(&m_notify, &CHVChatViewNotify::itemNotify, this, &CHVChatView::OnItemNotifyIn);
    connect(&m_notify, &CHVChatViewNotify::linkNotify, this, &CHVChatView::OnLinkNotifyIn);

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &CHVChatView::on_customContextMenuRequested);

    verticalScrollBar()->installEventFilter(this);
    installEventFilter(this);
    setFocusPolicy(Qt::StrongFocus);
}

CHVChatView::~CHVChatView()
{
    delete m_pConfiguration;
}

// The view takes ownership, as its destructor deletes the pointer. Until this is called the
// getters below fall back to normal mode, width 0, title mode 1 and no model access.
void CHVChatView::configure(CHVChatViewConfiguration* configuration)
{
    m_pConfiguration = configuration;
}

CHVChatViewMode CHVChatView::getViewMode() const
{
    return m_pConfiguration ? m_pConfiguration->getViewMode() : CHVChatViewMode_Normal;
}

int CHVChatView::getTwoSideWidth() const
{
    return m_pConfiguration ? m_pConfiguration->getTwoSideWidth() : 0;
}

int CHVChatView::getTitleMode() const
{
    return m_pConfiguration ? m_pConfiguration->getTitleMode() : 1;
}

IChatViewModelAccess* CHVChatView::getModelAccess() const
{
    return m_pConfiguration ? m_pConfiguration->getModelAccess() : nullptr;
}

bool CHVChatView::getTwoSide()
{
    return m_bTwoSide;
}

void CHVChatView::setTwoSide(bool twoSide)
{
    m_bTwoSide = twoSide;
}

// A null item is ignored. At the top, the item goes below a first row whose isMore() is true, so
// that row stays first.
void CHVChatView::addItem(CHVChatViewItem* item, bool atTop)
{
    if (!item)
        return;
    item->setChatView(this);

    CHVChatViewItem* first = atTop ? getItem(0) : nullptr;
    const bool afterMore = atTop && first && first->isMore();
    layOutAddedRow(m_pScene->addItem(item, atTop, afterMore));
}

void CHVChatView::insertItem(CHVChatViewItem* item, int index)
{
    if (!item)
        return;
    item->setChatView(this);
    // Out-of-range positions are clamped: with five rows, 9 appends at 5 and -3 inserts at 0.
    index = qBound(0, index, m_pScene->getCount());
    m_pScene->insertItem(item, index);
    layOutAddedRow(index);
}

// Rows added by key answer with it; others answer with the message id of their built item. The
// result is empty for an index out of range and for a row that has neither.
QString CHVChatView::rowKey(int index) const
{
    if (index < 0 || index >= m_pScene->getCount())
        return QString();
    const CHVChatViewScene::Row& row = m_pScene->row(index);
    if (!row.key.isEmpty())
        return row.key;
    CHVChatViewItem* item = asMessageItem(m_pScene->getBuiltItem(index));
    return item ? item->getMsgID() : QString();
}

// Places one new row and scrolls to the newest. While the layout is deferred it just sets the
// dirty flag, and on_timeout then lays everything out.
void CHVChatView::layOutAddedRow(int index)
{
    markRowsChanged(index);
    if (m_bLayoutDeferred) {
        m_bLayoutDirty = true;
        return;
    }
    // Every row below moves, shown or not.
    ensureTops();
    // The ensureTops before this gives the new row its top; the one after it moves the rows below
    // by the measured height.
    layOutRow(index, m_itemTops.at(index));
    ensureTops();
    updateSceneRect();
    scrollToBottom();
    syncShownItems();
}

// Appends rows without building them. Only their keys and estimates are stored here, so the scroll
// range is approximate until the rows come into reach.
void CHVChatView::addPendingItems(const QVector<PendingItem>& rows)
{
    if (rows.isEmpty())
        return;
    const int first = m_pScene->getCount();
    // One number for the whole batch: changes logged later get higher numbers and are replayed
    // when these rows are built.
    const quint32 added = ++m_changeCount;
    m_pScene->reserve(first + rows.size());
    for (const PendingItem& row : rows) {
        // Negative estimates count as 0: 40, 60 and -5 add 100 to the content height.
        const int height = qMax(0, row.estimatedHeight);
        m_pScene->addPending(row.key, height, added);
        m_nContentHeight += height;
    }
    markRowsChanged(first);
    if (m_bLayoutDeferred) {
        m_bLayoutDirty = true;
        return;
    }
    updateSceneRect();
    scrollToBottom();
    syncShownItems();
}

// Puts unbuilt rows above the present ones and moves the scroll position by their estimated
// height, so the rows on screen stay put. A view at the bottom stays at the bottom.
void CHVChatView::addEarlierPendingItems(const QVector<PendingItem>& rows)
{
    if (rows.isEmpty())
        return;
    QScrollBar* bar = verticalScrollBar();
    // Read before the scene rectangle grows, since the larger maximum would make the answer false.
    const bool atBottom = bar->value() >= bar->maximum();
    // During a hold the rows get the hold's number, so that changes made since the hold began are
    // replayed on them too.
    const quint32 added = m_earlierAdded != 0 ? m_earlierAdded : ++m_changeCount;
    std::vector<CHVChatViewScene::Row> pending;
    pending.reserve(size_t(rows.size()));
    int height = 0;
    for (const PendingItem& row : rows) {
        CHVChatViewScene::Row made;
        made.key = row.key;
        made.height = qMax(0, row.estimatedHeight);
        made.added = added;
        height += made.height;
        pending.push_back(std::move(made));
    }
    m_pScene->addPendingAtTop(std::move(pending));
    m_nContentHeight += height;
    markRowsChanged(0);
    if (m_bLayoutDeferred) {
        m_bLayoutDirty = true;
        return;
    }
    // Every row moves down by what came above it, and so does the screen.
    ensureTops();
    // The scroll range has to grow before the value is set, or the bar would cut the new value to
    // its old maximum.
    updateSceneRect();
    // With the bar at 200 and 500 pixels added above, 700 shows the same rows as before.
    if (atBottom)
        scrollToBottom();
    else
        bar->setValue(bar->value() + height);
    syncShownItems();
}

// Marks the moment from which earlier rows are being fetched. If the hold takes number 5 and a
// change is logged as 6, rows added above later carry 5 and still receive that change. A second
// hold keeps the first number; releasing sets it to 0, which stands for no hold.
void CHVChatView::holdChangesForEarlierRows(bool hold)
{
    if (!hold)
        m_earlierAdded = 0;
    else if (m_earlierAdded == 0)
        m_earlierAdded = ++m_changeCount;
}

// Applies a change to the built items now and logs it for rows still pending or held for. The
// function may run long after this returns, so whatever it captures must still be valid then.
void CHVChatView::applyToAllItems(const std::function<void(CHVChatViewItem*)>& change)
{
    // With no pending row and no hold nothing can need a replay, so the log is emptied.
    if (m_pScene->getPendingCount() == 0 && m_earlierAdded == 0) {
        m_changesForPending.clear();
    } else {
        // A change made before every row still pending (or still to come
        // above) was added applies to none of them: the log holds only what
        // a later build replays.
        quint32 oldest = m_pScene->getPendingCount() == 0 ? m_earlierAdded : m_pScene->oldestPendingAdded();
        if (m_earlierAdded != 0)
            oldest = qMin(oldest, m_earlierAdded);
        // With pending rows numbered 4 and 7, the oldest is 4: a change logged as 3 goes, while
        // one logged as 6 stays for the row numbered 4.
        m_changesForPending.erase(std::remove_if(m_changesForPending.begin(), m_changesForPending.end(),
                                      [oldest](const auto& logged) { return logged.first <= oldest; }),
            m_changesForPending.end());
        m_changesForPending.append(qMakePair(++m_changeCount, change));
    }
    const QList<QGraphicsItem*> built = m_pScene->getBuiltItems();
    for (QGraphicsItem* graphicsItem : built) {
        if (CHVChatViewItem* item = asMessageItem(graphicsItem))
            change(item);
    }
}

// Default for views without pending rows: null makes buildRow return null, and the row ends up
// without height.
CHVChatViewItem* CHVChatView::createItem(const QString& /*key*/)
{
    return nullptr;
}

// Makes the item for a pending row and brings it up to date. A row numbered 4 skips change 3 and
// gets change 6; changes run in the order they were logged. The view is set first, so a change may
// rely on it.
QGraphicsItem* CHVChatView::buildRow(const QString& key, quint32 added)
{
    CHVChatViewItem* item = createItem(key);
    if (!item)
        return nullptr;
    item->setChatView(this);
    for (const auto& change : qAsConst(m_changesForPending)) {
        if (change.first > added)
            change.second(item);
    }
    return item;
}

// Measures a row once, asking the scene for its item, and places it at top. True tells the caller
// that the height differs from the stored one or that no item came, so positions and ranges must
// be worked out again.
bool CHVChatView::layOutRow(int index, int top)
{
    if (m_pScene->row(index).laidOut)
        return false;
    CHVChatViewItem* item = asMessageItem(m_pScene->getItem(index));
    CHVChatViewScene::Row& row = m_pScene->row(index);
    row.laidOut = true;
    int height = 0;
    // Hidden items take no room.
    if (item && item->isVisible()) {
        const QSize size = item->calcSize(QSize(m_nViewWidth, m_nContentHeight));
        item->setPosition(0, top, size.width(), size.height(), m_nViewWidth);
        height = size.height();
    }
    // A missing item counts as a change even when the stored height was already 0.
    if (height == row.height && item)
        return false;
    // Corrects the total by the difference: a row estimated at 40 that measures 65 turns 1000 into
    // 1025.
    m_nContentHeight += height - row.height;
    row.height = height;
    markRowsChanged(index + 1);
    return true;
}

// Removes the rows the scene finds empty and sums the heights afresh. Row indexes shift, so
// indexes and ranges taken earlier are no longer valid afterwards.
bool CHVChatView::dropEmptyRows()
{
    const int first = m_pScene->dropEmptyRows();
    if (first < 0)
        return false;
    markRowsChanged(first);
    int height = 0;
    for (int i = 0; i < m_pScene->getCount(); ++i)
        height += m_pScene->row(i).height;
    m_nContentHeight = height;
    return true;
}

// Extends the valid tops from m_topsFrom until a row starts below through and lastRow is covered.
// With rows of 40 and through 100 it stores 0, 40, 80 and 120, then stops. Entries from m_topsFrom
// on are stale and must not be read.
void CHVChatView::ensureTops(qreal through, int lastRow)
{
    const int count = m_pScene->getCount();
    if (m_itemTops.size() != count) {
        // After rows were added or removed, the valid part can be no longer than either the old or
        // the new list.
        m_topsFrom = qMin(m_topsFrom, qMin(int(m_itemTops.size()), count));
        m_itemTops.resize(count);
    }
    if (m_topsFrom >= count)
        return;
    int y = 0;
    // Resumes right below the last row whose top is known, or at 0 when none is.
    if (m_topsFrom > 0)
        y = m_itemTops.at(m_topsFrom - 1) + m_pScene->row(m_topsFrom - 1).height;
    int i = m_topsFrom;
    while (i < count) {
        m_itemTops[i] = y;
        const CHVChatViewScene::Row& row = m_pScene->row(i);
        // Only the items in the scene move now: the others take their
        // places when they are shown (placeRows), so that a page placed
        // above costs the same however many rows lie below it.
        CHVChatViewItem* item = row.laidOut ? asMessageItem(row.item) : nullptr;
        // An item outside the scene keeps its old position here, and placeRows corrects it before
        // it is shown.
        if (item && item->scene() == m_pScene)
            placeRow(i, item);
        ++i;
        // The first row starting below through ends what is needed.
        if (y > through && i > lastRow)
            break;
        y += row.height;
    }
    m_topsFrom = i;
}

// Moves an item to its row's top, keeping its measured size. Hidden items are left alone, and an
// item already in place is not touched.
void CHVChatView::placeRow(int index, CHVChatViewItem* item)
{
    if (!item->isVisible())
        return;
    const QRectF r = item->rect();
    if (int(r.top()) != m_itemTops.at(index))
        item->setPosition(0, m_itemTops.at(index), int(r.width()), int(r.height()), m_nViewWidth);
}

// Brings the items of a range to their current tops. Rows from m_topsFrom on are passed over
// because their tops are stale.
void CHVChatView::placeRows(const QPair<int, int>& range)
{
    for (int i = range.first; i < range.second && i < m_topsFrom; ++i) {
        const CHVChatViewScene::Row& row = m_pScene->row(i);
        if (CHVChatViewItem* item = row.laidOut ? asMessageItem(row.item) : nullptr)
            placeRow(i, item);
    }
}

void CHVChatView::removeItem(CHVChatViewItem* item)
{
    if (!item || m_pScene->indexOf(item) < 0)
        return;
    // Menu slots act on this pointer, and one may still run after its item has left the view.
    if (m_pContextItem == item)
        m_pContextItem = nullptr;
    m_pScene->removeItem(item);
    markRowsChanged(0);
    updateItems();
}

// Puts the layout state back to empty as well. Logged changes and a hold for earlier rows end
// here, so rows added later start without them.
void CHVChatView::removeAllItems()
{
    m_pContextItem = nullptr;
    m_pScene->removeAllItems();
    m_changesForPending.clear();
    m_earlierAdded = 0;
    m_itemTops.clear();
    m_topsFrom = 0;
    m_nContentHeight = 0;
    updateSceneRect();
}

// Lays out the whole list again, measuring every built item. Call it when heights may have changed
// anywhere; before the first resize the width is 0 and nothing can be measured.
void CHVChatView::updateItems()
{
    if (m_nViewWidth == 0)
        return;
    // A row that grows (a picture that has loaded) must not push the newest
    // message below the screen of a view that keeps to the newest.
    QScrollBar* bar = verticalScrollBar();
    // Read before any height changes, while the bar still describes the old layout.
    const bool atBottom = bar->value() >= bar->maximum();
    m_bLayoutDirty = false;
    // Called on the scene directly: the loop below works out tops and total anyway, so the recount
    // in the view's own dropEmptyRows is not needed.
    m_pScene->dropEmptyRows();
    const QSize viewSize(m_nViewWidth, m_nContentHeight);
    const int count = m_pScene->getCount();
    m_itemTops.resize(count);
    int y = 0;
    for (int i = 0; i < count; ++i) {
        m_itemTops[i] = y;
        CHVChatViewScene::Row& row = m_pScene->row(i);
        // A row not built yet keeps its estimate until it comes into reach.
        if (row.pending) {
            y += row.height;
            continue;
        }
        row.laidOut = true;
        // Set before the visibility test, so a row whose item was hidden gives up its former
        // height.
        row.height = 0;
        // Hidden items take no room: they start where the next one does.
        CHVChatViewItem* item = asMessageItem(row.item);
        if (!item || !item->isVisible())
            continue;
        const QSize size = item->calcSize(viewSize);
        item->setPosition(0, y, size.width(), size.height(), m_nViewWidth);
        row.height = size.height();
        y += row.height;
    }
    m_topsFrom = count;
    m_nContentHeight = y;
    updateSceneRect();
    // Until the layout settles, a view that keeps to the newest shows the
    // newest already: the oldest rows are not built only to scroll away.
    if (m_bLayoutDeferred ? m_bScrollMaxAfterResize : atBottom)
        scrollToBottom();
    syncShownItems();
}

// Measures and repaints one item in its place. The stored row height and the rows below do not
// change; an item that has grown needs updateItems.
void CHVChatView::updateItem(CHVChatViewItem* item)
{
    if (!item)
        return;
    item->calcSize(QSize(m_nViewWidth, m_nContentHeight));
    item->update();
}

int CHVChatView::getCount() const
{
    return m_pScene->getCount();
}

CHVChatViewItem* CHVChatView::getItem(int index) const
{
    return asMessageItem(m_pScene->getItem(index));
}

bool CHVChatView::hasMore() const
{
    if (m_pScene->getCount() == 0)
        return false;
    CHVChatViewItem* first = asMessageItem(m_pScene->getItem(0));
    return first && first->isMore();
}

void CHVChatView::scrollToBottom()
{
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

// Changes an entry of the scene's own map, held by reference. Items without an entry are ignored,
// and none is added.
void CHVChatView::modifySelectItem(CHVChatViewItem* item, bool selected)
{
    auto& map = m_pScene->ItemSelectMap();
    auto it = map.find(item);
    if (it != map.end())
        it.value() = selected;
}

void CHVChatView::updateSceneRect()
{
    const QMargins margins = viewportMargins();
    // Short content is stretched to the room inside the margins: at a widget height of 400 and a
    // bottom margin of 8 the rectangle is at least 392 high.
    const int minimum = height() - margins.top() - margins.bottom();
    const QRectF content(0, 0, m_nViewWidth, qMax(m_nContentHeight, minimum));
    // The view scrolls over exactly the content. The scene's own rectangle
    // is what the item index is built over, and every change of it rebuilds
    // the index over all items: it grows in steps, not with each message.
    setSceneRect(content);
    // Content of 1000 gives the scene a height of 2000, which then stays until the content passes
    // 2000 or the width changes. It does not shrink when rows go.
    const QRectF indexed = m_pScene->sceneRect();
    if (indexed.width() != content.width() || indexed.height() < content.height())
        m_pScene->setSceneRect(0, 0, content.width(), qMax(content.height() * 2, qreal(kInitialSceneSide)));
}

// Finds the rows that reach into a band, as first index and one past the last. With tops 0, 40, 80
// and 120, the band from 50 to 100 gives 1 and 3, which means rows 1 and 2. An empty list gives 0
// and 0.
QPair<int, int> CHVChatView::itemRange(qreal top, qreal bottom)
{
    ensureTops(bottom);
    // The last item starting at or above top holds it; hidden items share
    // their top with the next one and are passed over. Tops past the known
    // ones start below bottom.
    const auto begin = m_itemTops.cbegin();
    const auto end = begin + m_topsFrom;
    const auto first = std::upper_bound(begin, end, top);
    const auto last = std::lower_bound(begin, end, bottom);
    const int from = qMax(0, int(first - begin) - 1);
    return qMakePair(from, qMax(from, int(last - begin)));
}

// Builds and measures the rows of a band until a pass changes nothing, then returns their range.
// With keepScreen the scroll position follows the row at the top of the screen; without it the
// view is not scrolled here.
QPair<int, int> CHVChatView::layOutBetween(qreal top, qreal bottom, bool keepScreen)
{
    QScrollBar* bar = verticalScrollBar();
    QPair<int, int> range(0, 0);
    for (int pass = 0;; ++pass) {
        range = itemRange(top, bottom);
        // Checked after the range is fetched, so the result fits the newest tops even when the
        // passes run out.
        if (pass == kMaxLayoutPasses)
            break;
        // The row at the top of the screen stays where it is while the rows
        // above it get their real heights.
        const QRectF visible = mapToScene(viewport()->rect()).boundingRect();
        // Only the first index is used; the range itself can be empty when a row starts exactly at
        // the top of the screen.
        const int anchor = itemRange(visible.top(), visible.top()).first;
        const int anchorTop = anchor < m_topsFrom ? m_itemTops.at(anchor) : 0;
        const bool atBottom = bar->value() >= bar->maximum();
        const int contentHeight = m_nContentHeight;
        bool changed = false;
        // The tops after a measured row are stale at once, so the loop adds up y itself instead of
        // reading them.
        int y = range.first < m_topsFrom ? m_itemTops.at(range.first) : 0;
        for (int i = range.first; i < range.second; ++i) {
            changed = layOutRow(i, y) || changed;
            y += m_pScene->row(i).height;
        }
        if (!changed)
            break;
        // Must come before any scrolling below, as the bar clamps its value to the present range.
        if (m_nContentHeight != contentHeight)
            updateSceneRect();
        if (!keepScreen)
            continue;
        // Passing the anchor's index makes sure its top is known even if the rows above it have
        // grown past the old screen top.
        ensureTops(visible.top(), anchor);
        // If a row above the anchor grew from 40 to 55, the anchor moved by 15, and the bar moves
        // by 15 too.
        const int shift = anchor < m_topsFrom ? m_itemTops.at(anchor) - anchorTop : 0;
        if (atBottom)
            scrollToBottom();
        else if (shift != 0)
            bar->setValue(bar->value() + shift);
        const QRectF moved = mapToScene(viewport()->rect()).boundingRect();
        // The band moves along with the screen. For a screen of 1000 to 1600 with a band of 400 to
        // 2200, a scroll by 15 makes the band 415 to 2215.
        const qreal margin = top - visible.top();
        top = moved.top() + margin;
        bottom = moved.bottom() + (bottom - visible.bottom());
    }
    return range;
}

// Returns the built items of a band in display order, building rows where needed, whether or not
// the scene holds them. It is empty until the layout is ready.
QVector<QGraphicsItem*> CHVChatView::itemsBetween(qreal top, qreal bottom)
{
    QVector<QGraphicsItem*> result;
    if (!layoutReady())
        return result;
    // Done before the range is taken, since dropping rows shifts the indexes. Rows that fail to
    // build in the call below stay until the next such clean-up.
    if (dropEmptyRows())
        updateSceneRect();
    const QPair<int, int> range = layOutBetween(top, bottom, false);
    placeRows(range);
    result.reserve(range.second - range.first + 2);
    for (int i = range.first; i < range.second; ++i) {
        if (QGraphicsItem* item = m_pScene->getBuiltItem(i))
            result.append(item);
    }
    return result;
}

// Chooses the items the scene holds: those within a page of the viewport, plus the ones with the
// focus or the mouse. Anything that moves rows or the screen should end here.
void CHVChatView::syncShownItems()
{
    // Until the items have places (first resize) nothing is shown.
    if (!layoutReady() || m_bSyncing)
        return;
    // layOutBetween may scroll, and the bar's valueChanged leads back to this method. The flag
    // turns that nested call away, and is reset on leaving.
    const QScopedValueRollback<bool> syncing(m_bSyncing, true);
    if (dropEmptyRows())
        updateSceneRect();
    const QRectF visible = mapToScene(viewport()->rect()).boundingRect();
    // A page above and below, so that small scrolls do not change the scene.
    const qreal margin = viewport()->height();
    const QPair<int, int> range = layOutBetween(visible.top() - margin, visible.bottom() + margin, true);
    // Rows that were outside the scene while others moved still have old positions, so they are
    // placed before being shown.
    placeRows(range);
    QVector<QGraphicsItem*> wanted;
    wanted.reserve(range.second - range.first + 2);
    for (int i = range.first; i < range.second; ++i) {
        if (QGraphicsItem* item = m_pScene->getBuiltItem(i))
            wanted.append(item);
    }
    // The item with the keyboard or the mouse keeps it while it is away.
    if (QGraphicsItem* focus = m_pScene->focusItem())
        wanted.append(focus->topLevelItem());
    if (QGraphicsItem* grabber = m_pScene->mouseGrabberItem())
        wanted.append(grabber->topLevelItem());
    m_pScene->showOnly(wanted);
}

// The scene finds only items it holds, so the row at the point is shown first. One pixel of height
// keeps the range from being empty when the point lies exactly on a row's top.
QGraphicsItem* CHVChatView::sceneItemAt(const QPointF& scenePos)
{
    // The point may have scrolled away since it was taken.
    m_pScene->show(itemsBetween(scenePos.y(), scenePos.y() + 1));
    return m_pScene->itemAt(scenePos, transform());
}

// Clears the selection left by the last press and drag. When both points lie on one message item,
// that item also drops its own text selection.
void CHVChatView::unselectAll()
{
    QGraphicsItem* atPress = sceneItemAt(m_pressPoint);
    QGraphicsItem* atCurrent = sceneItemAt(m_currentPoint);
    if (atPress && atPress == atCurrent) {
        CHVChatViewItem* item = asMessageItem(atPress);
        if (!item)
            return;
        item->unselect();
    }
    m_bDragging = false;
    m_pScene->clearAllSelection();
}

// Selects the rows between the press point and the current point. It runs on each mouse move of a
// drag.
void CHVChatView::doSelect()
{
    QGraphicsItem* atPress = sceneItemAt(m_pressPoint);
    QGraphicsItem* atCurrent = sceneItemAt(m_currentPoint);
    // Inside one bubble the item selects text itself.
    if (atPress && atPress == atCurrent)
        return;
    // Normalized because a drag upwards or to the left would give a negative size.
    const QRectF rect = QRectF(m_pressPoint, m_currentPoint).normalized();
    // Rows the drag reaches that have scrolled away are selected as well.
    m_pScene->show(itemsBetween(rect.top(), rect.bottom() + 1));
    QPainterPath area;
    area.addRect(rect);
    // AddToSelection extends what is already selected, so rows reached earlier in the drag stay
    // selected when it turns back.
    m_pScene->setSelectionArea(area, Qt::AddToSelection, Qt::IntersectsItemBoundingRect, viewportTransform());
}

// Copies the selected items, or else the text selected inside the one bubble that holds both press
// point and current point. Text and image items contribute; other types add nothing.
void CHVChatView::doCopy()
{
    // In display order, shown or scrolled away.
    QList<CHVChatViewItem*> items;
    const QList<QGraphicsItem*> all = m_pScene->getBuiltItems();
    for (QGraphicsItem* graphicsItem : all) {
        if (!graphicsItem->isSelected())
            continue;
        if (CHVChatViewItem* item = asMessageItem(graphicsItem))
            items.append(item);
    }
    if (items.isEmpty()) {
        QGraphicsItem* atPress = sceneItemAt(m_pressPoint);
        if (!atPress || atPress != sceneItemAt(m_currentPoint))
            return;
        if (CHVChatViewItem* item = asMessageItem(atPress))
            items.append(item);
    }

    QString plain;
    QString html;
    // One image makes the whole copy HTML: a text "a<b" followed by a picture goes out as markup
    // with "a&lt;b", while text alone goes out as plain text.
    bool isPlain = true;
    for (CHVChatViewItem* item : qAsConst(items)) {
        const QString text = item->getSelectedText();
        if (text.isEmpty())
            continue;
        if (item->getItemType() == ITEMTYPE_TEXT) {
            if (!plain.isEmpty())
                plain += QLatin1Char('\n');
            plain += text;
            // A peer's text must never turn into markup.
            QString escaped = text.toHtmlEscaped();
            escaped.replace(QLatin1String("\n"), QLatin1String("<br />"));
            html += QStringLiteral("%1%2%3").arg(QStringLiteral("<div>"), escaped, QStringLiteral("</div>"));
        } else if (item->getItemType() == ITEMTYPE_IMAGE) {
            html += QStringLiteral("%1<img src=\"%2\" />%3")
                        .arg(QStringLiteral("<div>"), text.toHtmlEscaped(), QStringLiteral("</div>"));
            isPlain = false;
        }
    }

    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    auto* mime = new QMimeData;
    if (isPlain)
        mime->setText(plain);
    else
        mime->setHtml(QStringLiteral("%1<html>%2<body>%3</body></html>").arg(QString(), QString(), html));
    // The clipboard takes ownership of the data object, so it is not deleted here.
    clipboard->setMimeData(mime);
}

// Acts on the last row, not on the selection. The item passed on is null when that row holds no
// message item, so a handler must allow for it.
void CHVChatView::doCollect()
{
    if (!m_bCanCollect || m_pScene->getCount() == 0)
        return;
    OnItemNotify(kNotifyCollectLast, asMessageItem(m_pScene->getLastItem()));
}

// Ends the drag before notifying: a handler may open a window that receives the button's release,
// and later mouse moves would go on selecting.
void CHVChatView::doItemNotify(int type, CHVChatViewItem* item)
{
    m_bDragging = false;
    m_notify.notify(type, item);
}

void CHVChatView::doLinkNotify(const QString& url)
{
    m_bDragging = false;
    m_notify.notify(url);
}

// Empty default. Menu slots call it directly, and notifications from m_notify arrive through
// OnItemNotifyIn.
void CHVChatView::OnItemNotify(int /*type*/, CHVChatViewItem* /*pItem*/)
{
}

void CHVChatView::OnLinkNotify(const QString& /*url*/)
{
}

void CHVChatView::OnItemNotifyIn(int type, CHVChatViewItem* pItem)
{
    OnItemNotify(type, pItem);
}

void CHVChatView::OnLinkNotifyIn(QString url)
{
    OnLinkNotify(url);
}

bool CHVChatView::eventFilter(QObject* watched, QEvent* event)
{
    return QGraphicsView::eventFilter(watched, event);
}

void CHVChatView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Has to come before the new press point is stored, since it finds the old selection by
        // the old point. It also clears m_bDragging, which is therefore set last.
        unselectAll();
        m_pressPoint = mapToScene(event->pos());
        m_bDragging = true;
    } else if (event->button() == Qt::RightButton) {
        // A right click beside the bubble counts as a click on empty space, even within the row,
        // because the content rectangle is tested and not the whole item.
        CHVChatViewItem* item = asMessageItem(itemAt(event->pos()));
        if (!item || !item->getContentRect().contains(mapToScene(event->pos()))) {
            emit sgRightClick();
            setAllCanSelected(true, false);
        }
    }
    QGraphicsView::mousePressEvent(event);
}

// The current point follows the mouse only during a drag, so afterwards it still marks where the
// drag ended for doCopy and unselectAll.
void CHVChatView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_bDragging) {
        m_currentPoint = mapToScene(event->pos());
        doSelect();
    }
    QGraphicsView::mouseMoveEvent(event);
}

void CHVChatView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_bDragging = false;
    QGraphicsView::mouseReleaseEvent(event);
}

void CHVChatView::keyPressEvent(QKeyEvent* event)
{
    // Left and right stop here and do not reach the base class or the items.
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)
        return;
    const int key = event->key();
    QGraphicsView::keyPressEvent(event);
    // Asks for the keys held at this moment, after the base class has handled the event, instead
    // of using the modifiers stored in it.
    if (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) {
        if (key == Qt::Key_C)
            doCopy();
        else if (key == Qt::Key_R)
            doCollect();
    }
}

void CHVChatView::focusOutEvent(QFocusEvent* event)
{
    // The selection goes only when another widget of the application has the focus. With no focus
    // widget it stays.
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus != this)
        unselectAll();
    QGraphicsView::focusOutEvent(event);
}

void CHVChatView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    // updateItems measures against this width, and a width of 0 makes it return at once.
    m_nViewWidth = event->size().width();
    updateItems();
    // Each resize starts a timer of its own, so several on_timeout calls can follow a quick
    // series; they find the layout already settled.
    QTimer::singleShot(kResizeSettleMs, this, &CHVChatView::on_timeout);
}

void CHVChatView::on_timeout()
{
    // The first timeout after a resize ends the deferral, and added rows are laid out at once from
    // then on. Later timeouts scroll only if the view keeps to the newest.
    if (m_bLayoutDeferred) {
        // Items that arrived between the first resize and now are still unplaced.
        m_bLayoutDeferred = false;
        // The resize placed everything present then; lay out again only for
        // items that came later.
        if (m_bLayoutDirty)
            updateItems();
        scrollToBottom();
    } else if (m_bScrollMaxAfterResize) {
        scrollToBottom();
    }
}

CHVChatViewItem* CHVChatView::contextItem() const
{
    return asMessageItem(m_pContextItem);
}

// Builds the menu for an item's type, or returns null for types without one. Entries are pairs of
// label and slot, and a slot finds its item through contextItem, so m_pContextItem must be set
// before the menu runs.
QMenu* CHVChatView::createContextMenu(CHVChatViewItem* item)
{
    struct Entry
    {
        const char* text;
        void (CHVChatView::*slot)();
    };
    QList<Entry> entries;
    bool selectItem = false;
    switch (item->getItemType()) {
    case ITEMTYPE_TEXT:
        entries = { { "复制", &CHVChatView::on_copy }, { "转发", &CHVChatView::on_transmit },
            { "收藏", &CHVChatView::on_collect } };
        selectItem = true;
        break;
    case ITEMTYPE_FILE:
        entries = { { "查看", &CHVChatView::on_open }, { "转发", &CHVChatView::on_transmit },
            { "收藏", &CHVChatView::on_collect }, { "另存为", &CHVChatView::on_saveAs } };
        selectItem = true;
        break;
    case ITEMTYPE_IMAGE:
        entries = { { "查看", &CHVChatView::on_open }, { "复制", &CHVChatView::on_copy },
            { "转发", &CHVChatView::on_transmit }, { "收藏", &CHVChatView::on_collect },
            { "另存为", &CHVChatView::on_saveAs } };
        selectItem = true;
        break;
    case ITEMTYPE_VOICE:
        entries = { { "播放", &CHVChatView::on_play }, { "转发", &CHVChatView::on_transmit },
            { "收藏", &CHVChatView::on_collect } };
        break;
    case ITEMTYPE_QUOTE:
    case ITEMTYPE_INQUIRY:
    case ITEMTYPE_ORDER:
        entries = { { "查看", &CHVChatView::on_view } };
        break;
    case ITEMTYPE_CARD:
        entries = { { "联系", &CHVChatView::on_contact } };
        break;
    default:
        return nullptr;
    }

    auto* menu = new QMenu(this);
    // The menu deletes itself when it closes, so callers show it once and do not keep the pointer.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(QString::fromLatin1(kMenuStyle));
    for (const Entry& entry : qAsConst(entries)) {
        QAction* action = menu->addAction(QString::fromUtf8(entry.text));
        connect(action, &QAction::triggered, this, entry.slot);
    }
    // Marks the bubble the menu belongs to; the types with a single action and voice items are
    // left unmarked.
    if (selectItem)
        item->setSelected(true);
    return menu;
}

// Remembers the item under the mouse for the menu slots, and opens a menu only over the bubble's
// content.
void CHVChatView::on_customContextMenuRequested(QPoint pos)
{
    m_pContextItem = itemAt(pos);
    CHVChatViewItem* item = contextItem();
    if (!item || !item->getContentRect().contains(mapToScene(pos)))
        return;
    // exec runs an event loop, and rows may be removed meanwhile. The removal methods set
    // m_pContextItem to null, and the slots then do nothing.
    if (QMenu* menu = createContextMenu(item))
        menu->exec(viewport()->mapToGlobal(pos));
}

// Passes the item straight to OnItemNotify without going through m_notify. Does nothing when the
// item has gone.
void CHVChatView::notifyContextItem(int type)
{
    if (CHVChatViewItem* item = contextItem())
        OnItemNotify(type, item);
}

void CHVChatView::on_copy()
{
    if (CHVChatViewItem* item = contextItem())
        item->copyToClipboard();
}

void CHVChatView::on_open()
{
    CHVChatViewItem* item = contextItem();
    if (item && item->getItemType() == ITEMTYPE_IMAGE)
        doItemNotify(kNotifyOpen, item);
}

void CHVChatView::on_play()
{
    notifyContextItem(kNotifyPlay);
}

void CHVChatView::on_collect()
{
    notifyContextItem(kNotifyCollect);
    // Collected (or not), the bubble is done with: the menu's selection goes.
    // Looked up again: the item may have gone while the collect box was open.
    if (CHVChatViewItem* item = contextItem())
        item->setSelected(false);
}

void CHVChatView::on_transmit()
{
    notifyContextItem(kNotifyTransmit);
}

void CHVChatView::on_contact()
{
    notifyContextItem(kNotifyContact);
}

void CHVChatView::on_view()
{
    notifyContextItem(kNotifyView);
}

void CHVChatView::on_saveAs()
{
    notifyContextItem(kNotifySaveAs);
}
