/*
 * Keeps the rows of a conversation in display order, while only the items being shown are in the
 * graphics scene. A row starts with a ready item or as pending, with a key and an estimated
 * height; getItem() and getItems() turn a pending row into an item through m_builder. A build that
 * gives no item leaves an empty row until dropEmptyRows(), so indices stay valid meanwhile. Items
 * outside the graphics scene have to be deleted here.
 */
#include "CHVChatViewScene.h"

#include <QGraphicsItem>
#include <QVarLengthArray>

#include <algorithm>
#include <iterator>

CHVChatViewScene::CHVChatViewScene(QObject* parent)
    : QGraphicsScene(parent)
{
}

CHVChatViewScene::~CHVChatViewScene()
{
    // The graphics scene deletes what it holds; the rest is ours.
    for (const Row& row : m_rows) {
        if (row.item && row.item->scene() != this)
            delete row.item;
    }
}

// Returns the row index used. With 5 rows that is 5 at the bottom, 0 at the top and 1 at the top
// after the more-messages item; an empty list gives 0 in each case.
int CHVChatViewScene::addItem(QGraphicsItem* item, bool atTop, bool afterMore)
{
    size_t at = m_rows.size();
    if (atTop)
        at = afterMore && !m_rows.empty() ? 1 : 0;
    insertItem(item, int(at));
    return int(at);
}

// The index is not clamped: it must lie between 0 and the row count. The item gets its selection
// entry at the next ItemSelectMap() call.
void CHVChatViewScene::insertItem(QGraphicsItem* item, int at)
{
    m_unmapped.append(item);
    Row row;
    row.item = item;
    m_rows.insert(m_rows.begin() + std::ptrdiff_t(at), std::move(row));
}

// Returns the smallest added count among the pending rows, or 0 when none is pending. Pending rows
// counted 5 and 3 beside a built row counted 1 give 3.
quint32 CHVChatViewScene::oldestPendingAdded() const
{
    if (m_pendingCount == 0)
        return 0;
    quint32 oldest = 0;
    for (const Row& row : m_rows) {
        if (row.pending && (oldest == 0 || row.added < oldest))
            oldest = row.added;
    }
    return oldest;
}

void CHVChatViewScene::addPending(const QString& key, int estimatedHeight, quint32 added)
{
    Row row;
    row.key = key;
    row.height = estimatedHeight;
    row.added = added;
    row.pending = true;
    m_rows.push_back(std::move(row));
    ++m_pendingCount;
}

void CHVChatViewScene::addPendingAtTop(std::vector<Row> rows)
{
    for (Row& row : rows)
        row.pending = true;
    m_pendingCount += int(rows.size());
    m_rows.insert(m_rows.begin(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
}

void CHVChatViewScene::removeItem(QGraphicsItem* item)
{
    const int index = indexOf(item);
    if (index < 0)
        return;
    // The item leaves the scene and every list before it is deleted, because showOnly() later
    // dereferences the pointers in m_shown.
    hide(item);
    m_shown.removeOne(item);
    m_selectMap.remove(item);
    m_unmapped.removeOne(item);
    m_rows.erase(m_rows.begin() + index);
    delete item;
}

void CHVChatViewScene::removeAllItems()
{
    for (const Row& row : m_rows) {
        if (row.item && row.item->scene() != this)
            delete row.item;
    }
    // Deletes the items in the scene, so the loop above has to come first: afterwards it would
    // read scene() from deleted items.
    clear();
    m_rows.clear();
    m_pendingCount = 0;
    m_hasEmptyRows = false;
    m_shown.clear();
    m_selectMap.clear();
    m_unmapped.clear();
}

// Returns the old index of the first row dropped, or -1 if there was none; rows from there on have
// moved up. Item, empty, item, empty returns 1 and leaves two rows.
int CHVChatViewScene::dropEmptyRows()
{
    if (!m_hasEmptyRows)
        return -1;
    m_hasEmptyRows = false;
    const auto empty = [](const Row& row) { return !row.item && !row.pending; };
    const auto first = std::find_if(m_rows.begin(), m_rows.end(), empty);
    const int index = first == m_rows.end() ? -1 : int(first - m_rows.begin());
    m_rows.erase(std::remove_if(first, m_rows.end(), empty), m_rows.end());
    return index;
}

QGraphicsItem* CHVChatViewScene::build(Row& row) const
{
    // Cleared before the builder runs, so a nested request for this row gets null instead of a
    // second build. The builder must not add or remove rows, since row refers into m_rows and is
    // used again afterwards.
    row.pending = false;
    --m_pendingCount;
    row.item = m_builder ? m_builder(row) : nullptr;
    if (row.item)
        m_unmapped.append(row.item);
    else
        m_hasEmptyRows = true;
    return row.item;
}

// Builds every pending row, which can be costly on a long conversation; getBuiltItems() leaves
// them pending.
QList<QGraphicsItem*> CHVChatViewScene::getItems() const
{
    QList<QGraphicsItem*> items;
    items.reserve(int(m_rows.size()));
    for (Row& row : m_rows) {
        QGraphicsItem* item = row.pending ? build(row) : row.item;
        if (item)
            items.append(item);
    }
    return items;
}

QList<QGraphicsItem*> CHVChatViewScene::getBuiltItems() const
{
    QList<QGraphicsItem*> items;
    for (const Row& row : m_rows) {
        if (row.item)
            items.append(row.item);
    }
    return items;
}

QGraphicsItem* CHVChatViewScene::getItem(int index) const
{
    if (index < 0 || index >= getCount())
        return nullptr;
    Row& row = m_rows[size_t(index)];
    return row.pending ? build(row) : row.item;
}

// Null also for a pending row, which is not built here.
QGraphicsItem* CHVChatViewScene::getBuiltItem(int index) const
{
    return index < 0 || index >= getCount() ? nullptr : m_rows[size_t(index)].item;
}

int CHVChatViewScene::indexOf(const QGraphicsItem* item) const
{
    if (!item)
        return -1;
    const auto it = std::find_if(m_rows.cbegin(), m_rows.cend(), [item](const Row& row) { return row.item == item; });
    return it == m_rows.cend() ? -1 : int(it - m_rows.cbegin());
}

int CHVChatViewScene::indexOfKey(const QString& key) const
{
    // insertItem() leaves the row key empty, so an empty search could match such a row.
    if (key.isEmpty())
        return -1;
    const auto it = std::find_if(m_rows.cbegin(), m_rows.cend(), [&key](const Row& row) { return row.key == key; });
    return it == m_rows.cend() ? -1 : int(it - m_rows.cbegin());
}

// Adds the entries of new items on request, unselected. Whoever keeps the reference must call
// again to see items added since.
QHash<QGraphicsItem*, bool>& CHVChatViewScene::ItemSelectMap()
{
    if (!m_unmapped.isEmpty()) {
        m_selectMap.reserve(m_selectMap.size() + m_unmapped.size());
        // An item built while the map was held may have its entry already.
        for (QGraphicsItem* item : qAsConst(m_unmapped)) {
            if (!m_selectMap.contains(item))
                m_selectMap.insert(item, false);
        }
        m_unmapped.clear();
    }
    return m_selectMap;
}

void CHVChatViewScene::showOnly(const QVector<QGraphicsItem*>& items)
{
    // A few dozen items on every scroll: sorted pointers, no hash to build.
    QVarLengthArray<QGraphicsItem*, 64> wanted(items.cbegin(), items.cend());
    std::sort(wanted.begin(), wanted.end());
    // Unwanted items go first, while m_shown still lists the old set. With A and B shown and B, C,
    // B wanted, A is hidden, B stays and C is added.
    for (QGraphicsItem* item : qAsConst(m_shown)) {
        if (!std::binary_search(wanted.cbegin(), wanted.cend(), item))
            hide(item);
    }
    m_shown.clear();
    QGraphicsItem* previous = nullptr;
    for (QGraphicsItem* item : wanted) {
        // Sorting has put equal pointers side by side, so comparing with the previous one removes
        // duplicates.
        if (item == previous)
            continue;
        previous = item;
        // The base class is named because addItem() of this class would add a row instead.
        if (item->scene() != this)
            QGraphicsScene::addItem(item);
        m_shown.append(item);
    }
}

// Adds to what is shown and takes nothing out, unlike showOnly().
void CHVChatViewScene::show(const QVector<QGraphicsItem*>& items)
{
    for (QGraphicsItem* item : items) {
        if (item->scene() == this)
            continue;
        QGraphicsScene::addItem(item);
        m_shown.append(item);
    }
}

// The item stays alive and returns to this class's ownership. m_shown is left for the caller to
// update.
void CHVChatViewScene::hide(QGraphicsItem* item)
{
    if (item->scene() == this)
        QGraphicsScene::removeItem(item);
}

void CHVChatViewScene::clearAllSelection()
{
    // Reaches only items in the scene; those taken out can still carry the selected flag, hence
    // the loop over the rows.
    clearSelection();
    for (const Row& row : m_rows) {
        if (row.item && row.item->isSelected())
            row.item->setSelected(false);
    }
}
