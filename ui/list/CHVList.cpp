#include "CHVList.h"

#include "CHVContentWidget.h"
#include "CHVListItem.h"
#include "IListItemWidgetData.h"

#include <QAbstractItemDelegate>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QVarLengthArray>
#include <QVector>

#include <algorithm>
#include <utility>

namespace {

// What one pass of the event loop spends showing row widgets it has no
// widget at hand for: each show asks the X server where the pointer is and
// waits for its answer, which a busy server or machine makes long. The rest
// come in the next passes, in between the paints and the other events.
constexpr qint64 kShowBudgetNs = 8 * 1000 * 1000;

} // namespace

CHVList::CHVList(QWidget* parent)
    : QListWidget(parent)
{
    m_msgNumFont.setPixelSize(12);
    m_nickFont.setPixelSize(14);
    m_timeFont.setPixelSize(12);
    m_carModelFont.setPixelSize(12);
    m_orgnameDetailFont.setPixelSize(12);
    m_dealStatusFont.setPixelSize(12);
    // Rows moved by anyone but the rank sort may stand out of order.
    connect(model(), &QAbstractItemModel::layoutChanged, this, [this] { m_inRankOrder = false; });
    connect(model(), &QAbstractItemModel::rowsMoved, this, [this] { m_inRankOrder = false; });
}

CHVList::~CHVList()
{
    delete m_itemData;
}

void CHVList::setItemData(IListItemWidgetData* data)
{
    if (data == m_itemData)
        return;
    delete m_itemData;
    m_itemData = data;
}

CHVListItem* CHVList::addListItem(CHVContentWidget* widget)
{
    return appendRow(new CHVListItem(nullptr), widget);
}

CHVListItem* CHVList::addPreparedRow(CHVListItem* item)
{
    return appendRow(item, nullptr);
}

CHVListItem* CHVList::appendRow(CHVListItem* item, CHVContentWidget* widget)
{
    if (count() == 0)
        emit sg_countchange(1);
    // The row comes last with the last rank: rows in rank order stay so.
    const bool inRankOrder = m_inRankOrder;
    item->m_widgetOnDemand = !widget;
    addItem(item);
    if (widget) {
        setItemWidget(item, widget);
        widget->setListItem(item);
    }
    item->m_recency = count();
    m_inRankOrder = inRankOrder;
    return item;
}

QListWidgetItem* CHVList::addListItem(QWidget* widget)
{
    auto* item = new QListWidgetItem(this);
    setItemWidget(item, widget);
    return item;
}

void CHVList::delListItem(CHVListItem* item)
{
    if (item && item->listWidget() == this)
        delListRow(row(item));
}

void CHVList::delListRow(int row)
{
    QListWidgetItem* target = item(row);
    if (!target)
        return;
    if (auto* deleted = CHVListItem::from(target)) {
        for (int i = 0; i < count(); ++i) {
            auto* other = CHVListItem::from(item(i));
            if (other && other != deleted && other->m_recency > deleted->m_recency)
                --other->m_recency;
        }
        m_stuckItems.removeAll(deleted);
    }
    // Removing the widget lets the view dispose of it.
    setItemWidget(target, nullptr);
    delete target;
    sortByRank();
    if (count() == 0)
        emit sg_countchange(0);
}

void CHVList::setListItemStick(int row, bool stick)
{
    auto* target = CHVListItem::from(item(row));
    if (!target)
        return;
    // A row without a widget shows its pin when it gets one.
    if (CHVContentWidget* widget = target->attachedWidget())
        widget->setStick(stick);
    if (stick) {
        if (!m_stuckItems.contains(target)) {
            // The newest pin leads; the earlier ones follow in the order
            // they were pinned.
            for (int i = 0; i < m_stuckItems.size(); ++i)
                m_stuckItems.at(i)->m_stick = 11 + i;
            target->m_stick = 10;
            m_stuckItems.append(target);
        }
    } else if (m_stuckItems.removeAll(target) > 0) {
        target->m_stick = 0;
    }
    sortByRank();
}

void CHVList::setListItemFixedStick(QListWidgetItem* item, int n)
{
    auto* target = CHVListItem::from(item);
    if (!target)
        return;
    target->m_stick = n % 10;
    sortByRank();
}

void CHVList::setListItemFixedStick(int row, int n)
{
    setListItemFixedStick(item(row), n);
}

void CHVList::setListItemMsgTop(int row)
{
    auto* target = CHVListItem::from(item(row));
    if (!target)
        return;
    // Its room again (a burst of lines): no rank changes, nothing moves.
    if (target->m_recency == 1 && m_inRankOrder)
        return;
    // Every newer row moves down by one, wherever it stands: a stuck row can
    // sit above rows that are newer than itself, and the ranks must stay 1..n.
    for (int i = 0; i < count(); ++i) {
        auto* other = CHVListItem::from(item(i));
        if (other && other != target && other->m_recency < target->m_recency)
            ++other->m_recency;
    }
    target->m_recency = 1;
    moveIntoPlace(target);
}

void CHVList::placeListItems(
    const QVector<CHVListItem*>& targets, const std::function<Activity(const CHVListItem*)>& activityOf, bool sortNow)
{
    // Nothing to place (a burst of answers that brought no line): no row's
    // activity is read, and the list is not sorted and laid out again.
    if (targets.isEmpty())
        return;
    struct Ranked
    {
        CHVListItem* row;
        Activity activity;
    };
    QVector<Ranked> rows;
    rows.reserve(count());
    for (int i = 0; i < count(); ++i) {
        if (auto* other = CHVListItem::from(item(i))) {
            rows.append({ other, activityOf(other) });
            other->m_activity = rows.constLast().activity;
        }
    }
    std::stable_sort(rows.begin(), rows.end(),
        [](const Ranked& a, const Ranked& b) { return a.row->m_recency < b.row->m_recency; });
    for (CHVListItem* target : targets) {
        const auto at = std::find_if(rows.begin(), rows.end(), [target](const Ranked& r) { return r.row == target; });
        if (at == rows.end())
            continue;
        const Ranked placed = *at;
        rows.erase(at);
        const auto split = std::stable_partition(rows.begin(), rows.end(),
            [&placed](const Ranked& other) { return other.activity > placed.activity; });
        rows.insert(split, placed);
    }
    for (int i = 0; i < rows.size(); ++i)
        rows.at(i).row->m_recency = i + 1;
    m_inRankOrder = false;
    if (sortNow)
        sortByRank();
}

void CHVList::placeListItem(CHVListItem* target, const Activity& activity)
{
    if (!target || target->listWidget() != this)
        return;
    target->m_activity = activity;
    const int from = target->m_recency;
    // Ranks counted without the target.
    const auto without = [from](int rank) { return rank > from ? rank - 1 : rank; };
    // The rows read from the view once: a look-up of the view costs more
    // than the comparison, and a login places hundreds of rows.
    const int rows = count();
    QVarLengthArray<QListWidgetItem*, 512> raws(rows);
    int above = 0;
    for (int i = 0; i < rows; ++i) {
        raws[i] = item(i);
        auto* other = CHVListItem::from(raws[i]);
        if (other && other != target && other->m_activity > activity)
            above = std::max(above, without(other->m_recency));
    }
    const int to = above + 1;
    if (to == from && m_inRankOrder)
        return;
    target->m_recency = to;
    // The rows that go before the target are counted in the same pass.
    int before = 0;
    for (QListWidgetItem* raw : raws) {
        if (raw == target)
            continue;
        if (auto* other = CHVListItem::from(raw)) {
            const int rank = without(other->m_recency);
            other->m_recency = rank >= to ? rank + 1 : rank;
        }
        if (*raw < *target)
            ++before;
    }
    moveIntoPlace(target, before);
}

void CHVList::sortByRank()
{
    // The view lays every row out again and repaints itself whole after a
    // sort, even one that moves nothing.
    if (!isSorted())
        sortItems(Qt::AscendingOrder);
    m_inRankOrder = true;
}

void CHVList::moveIntoPlace(CHVListItem* target, int before)
{
    // Only the target's rank changed relative to the others: one row moves
    // rather than every row being sorted again, which with hundreds of row
    // widgets is what a burst of messages would pay for each message.
    const bool inRankOrder = m_inRankOrder;
    const int from = row(target);
    int to = before;
    if (to < 0) {
        to = 0;
        for (int i = 0; i < count(); ++i) {
            QListWidgetItem* other = item(i);
            if (other != target && *other < *target)
                ++to;
        }
    }
    if (to != from)
        model()->moveRows(QModelIndex(), from, 1, QModelIndex(), to > from ? to + 1 : to);
    // Rows in rank order stay so when one of them moves to its place: only
    // rows moved otherwise are looked at again.
    if (inRankOrder || isSorted())
        m_inRankOrder = true;
    else
        sortByRank();
}

bool CHVList::isSorted() const
{
    for (int i = 1; i < count(); ++i) {
        if (*item(i) < *item(i - 1))
            return false;
    }
    return true;
}

void CHVList::setListItem2Top(int)
{
    sortItems(Qt::DescendingOrder);
    m_inRankOrder = false;
}

QWidget* CHVList::getItemWidget(QListWidgetItem* item) const
{
    if (CHVContentWidget* widget = m_rowWidgets.value(item))
        return widget;
    return itemWidget(item);
}

CHVContentWidget* CHVList::rowWidget(CHVListItem* item)
{
    if (!item || item->listWidget() != this)
        return nullptr;
    if (CHVContentWidget* widget = item->attachedWidget())
        return widget;
    return item->m_widgetOnDemand ? attachRowWidget(item) : nullptr;
}

CHVContentWidget* CHVList::attachRowWidget(CHVListItem* item, CHVContentWidget* handedOver)
{
    if (!m_rowWidgetFactory)
        return nullptr;
    // A widget another row gave back is styled and laid out already: only
    // its content changes. One handed over in the same pass is still shown.
    CHVContentWidget* widget = handedOver;
    if (!widget)
        widget = m_spareWidgets.isEmpty() ? m_rowWidgetFactory(item) : m_spareWidgets.takeLast();
    if (!widget)
        return nullptr;
    if (widget->parentWidget() != viewport())
        widget->setParent(viewport());
    // Laid out at the row's size before it is shown, so that what it
    // measures (elided texts) fits the row.
    placeRowWidget(widget, item);
    m_rowWidgets.insert(item, widget);
    widget->setListItem(item);
    widget->setStick(item->m_stick != 0);
    // Shown first: showing lays it out, and the texts are cut to the widths
    // the layout gives.
    widget->show();
    widget->updateContent();
    return widget;
}

int CHVList::attachedRowCount() const
{
    return m_rowWidgets.size();
}

void CHVList::attachRowsInSight()
{
    if (m_attaching || !m_rowWidgetFactory || !isVisible() || count() == 0)
        return;
    m_attaching = true;
    // A row above and below the viewport too, so that a small scroll shows
    // rows that are already made.
    constexpr int kSpareRows = 2;
    const QRect sight = viewport()->rect();
    QModelIndex top = indexAt(QPoint(0, 0));
    int first = top.isValid() ? top.row() : 0;
    for (int spare = 0; first > 0 && spare < kSpareRows; --first) {
        if (!item(first - 1)->isHidden())
            ++spare;
    }
    int last = first;
    int below = 0;
    for (int i = first; i < count(); ++i) {
        QListWidgetItem* row = item(i);
        if (row->isHidden())
            continue;
        last = i;
        if (visualItemRect(row).top() >= sight.bottom() && ++below > kSpareRows)
            break;
    }
    // The widgets of rows that left sight go straight to the rows coming
    // in, as they are; what is left over is put away.
    QVector<CHVContentWidget*> leaving;
    for (auto it = m_rowWidgets.begin(); it != m_rowWidgets.end();) {
        const int at = row(it.key());
        if (at < first || at > last || it.key()->isHidden()) {
            leaving << it.value();
            it = m_rowWidgets.erase(it);
        } else {
            ++it;
        }
    }
    // One budget for the pass, however many layouts and scrolls it holds.
    if (!m_showSliceOpen) {
        m_showSliceOpen = true;
        m_showSlice.start();
        QTimer::singleShot(0, this, [this] { m_showSliceOpen = false; });
    }
    bool deferred = false;
    for (int i = first; i <= last; ++i) {
        auto* row = CHVListItem::from(item(i));
        if (!row || !row->m_widgetOnDemand || row->isHidden())
            continue;
        if (CHVContentWidget* widget = m_rowWidgets.value(row)) {
            placeRowWidget(widget, row);
        } else if (!leaving.isEmpty()) {
            // Shown already: it only moves.
            attachRowWidget(row, leaving.takeLast());
        } else if (m_showSlice.nsecsElapsed() < kShowBudgetNs) {
            attachRowWidget(row);
        } else {
            deferred = true;
        }
    }
    for (CHVContentWidget* widget : qAsConst(leaving))
        keepSpare(widget);
    m_attaching = false;
    if (deferred && !std::exchange(m_attachQueued, true)) {
        QTimer::singleShot(0, this, [this] {
            m_attachQueued = false;
            attachRowsInSight();
        });
    }
}

void CHVList::placeRowWidget(QWidget* widget, const QListWidgetItem* row)
{
    // Where the view puts an item's widget: inside the row's border, which
    // stays drawn between the rows.
    const QModelIndex index = indexFromItem(row);
    QStyleOptionViewItem option = viewOptions();
    option.rect = visualRect(index);
    if (!option.rect.isValid())
        return;
    if (QAbstractItemDelegate* delegate = itemDelegate(index))
        delegate->updateEditorGeometry(widget, option, index);
    else
        widget->setGeometry(option.rect);
}

void CHVList::releaseRowWidget(const QListWidgetItem* row)
{
    CHVContentWidget* widget = m_rowWidgets.take(row);
    if (widget)
        keepSpare(widget);
}

void CHVList::keepSpare(CHVContentWidget* widget)
{
    widget->hide();
    widget->setListItem(nullptr);
    // Enough for the rows a tall window shows; the rest go.
    constexpr int kMostSpares = 48;
    if (m_spareWidgets.size() < kMostSpares)
        m_spareWidgets << widget;
    else
        widget->deleteLater();
}

void CHVList::keyPressEvent(QKeyEvent* event)
{
    // Up and Down belong to the parent (it moves between conversations).
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)
        event->ignore();
    else
        event->accept();
}

void CHVList::rowsInserted(const QModelIndex& parent, int start, int end)
{
    // The base schedules a layout of every row and then, in a visible view,
    // places every row widget at once: hundreds of rows added one by one
    // would each place all the widgets already there. The scheduled layout
    // places them once, when it runs.
    m_inRankOrder = false;
    m_insertingRows = true;
    QListWidget::rowsInserted(parent, start, end);
    m_insertingRows = false;
}

void CHVList::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    // Only the rows' addresses are used: a row being deleted is no longer
    // a CHVListItem here.
    if (!m_rowWidgets.isEmpty() && !parent.isValid()) {
        for (int i = start; i <= end; ++i)
            releaseRowWidget(item(i));
    }
    QListWidget::rowsAboutToBeRemoved(parent, start, end);
}

void CHVList::reset()
{
    // The rows are gone (cleared) by now.
    for (CHVContentWidget* widget : qAsConst(m_rowWidgets))
        keepSpare(widget);
    m_rowWidgets.clear();
    QListWidget::reset();
}

void CHVList::updateEditorGeometries()
{
    if (!m_insertingRows)
        QListWidget::updateEditorGeometries();
}

void CHVList::doItemsLayout()
{
    QListWidget::doItemsLayout();
    attachRowsInSight();
}

void CHVList::scrollContentsBy(int dx, int dy)
{
    QListWidget::scrollContentsBy(dx, dy);
    attachRowsInSight();
}

void CHVList::resizeEvent(QResizeEvent* event)
{
    QListWidget::resizeEvent(event);
    attachRowsInSight();
}
