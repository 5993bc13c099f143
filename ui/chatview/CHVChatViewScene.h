#pragma once

#include <QGraphicsScene>
#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

#include <functional>
#include <vector>

// The scene of a chat view: keeps every message row in display order, top to
// bottom, and whether each item is chosen in multi-select mode. A row either
// holds its item or is pending: the view builds its item from the row's key
// only when it comes near the viewport or is asked for. Only the items the
// view shows (those near its viewport) are in the graphics scene at a time;
// the others wait outside it with their place and state.
class CHVChatViewScene : public QGraphicsScene
{
    Q_OBJECT

public:
    struct Row
    {
        QGraphicsItem* item = nullptr;
        // What the view builds the item from while it is pending.
        QString key;
        // As laid out; for a row not laid out yet, its estimate.
        int height = 0;
        // When the row was added, in the view's count of changes.
        quint32 added = 0;
        bool pending = false;
        bool laidOut = false;
    };
    // Builds the item of a pending row; null when there is none to show.
    using Builder = std::function<QGraphicsItem*(const Row& row)>;

    explicit CHVChatViewScene(QObject* parent = nullptr);
    ~CHVChatViewScene() override;

    void setBuilder(Builder builder) { m_builder = std::move(builder); }

    // At the top the item goes first, or second when afterMore (below the
    // leading more-messages item); otherwise last. The item is not shown
    // yet. Returns its row.
    int addItem(QGraphicsItem* item, bool atTop, bool afterMore);
    // The item goes into row at (0 to getCount()), not shown yet.
    void insertItem(QGraphicsItem* item, int at);
    // A pending row at the bottom.
    void addPending(const QString& key, int estimatedHeight, quint32 added);
    // Pending rows at the top, in this order.
    void addPendingAtTop(std::vector<Row> rows);
    void reserve(int rows) { m_rows.reserve(size_t(rows)); }
    // Removes and deletes the item.
    void removeItem(QGraphicsItem* item);
    void removeAllItems();
    // Drops the rows whose build gave no item; returns the first dropped.
    int dropEmptyRows();

    // Puts these message items into the graphics scene and takes out the
    // others shown so far.
    void showOnly(const QVector<QGraphicsItem*>& items);
    // Puts these message items into the graphics scene as well.
    void show(const QVector<QGraphicsItem*>& items);
    int getShownCount() const { return m_shown.size(); }
    // Deselects every message item, shown or not.
    void clearAllSelection();

    // Every item in display order; pending rows are built first.
    QList<QGraphicsItem*> getItems() const;
    // The items built so far, in display order.
    QList<QGraphicsItem*> getBuiltItems() const;
    // Builds a pending row. Null for an index out of range or a row whose
    // build gave no item.
    QGraphicsItem* getItem(int index) const;
    QGraphicsItem* getBuiltItem(int index) const;
    int getCount() const { return int(m_rows.size()); }
    int getPendingCount() const { return m_pendingCount; }
    // The earliest "added" of the rows still pending; 0 when none is.
    quint32 oldestPendingAdded() const;
    QGraphicsItem* getLastItem() const { return getItem(getCount() - 1); }
    int indexOf(const QGraphicsItem* item) const;
    // The row of a key given to a pending row (built since or not), or -1.
    int indexOfKey(const QString& key) const;
    // Every message item with whether it is chosen (false when added).
    QHash<QGraphicsItem*, bool>& ItemSelectMap();

    Row& row(int index) { return m_rows[size_t(index)]; }
    const Row& row(int index) const { return m_rows[size_t(index)]; }

private:
    void hide(QGraphicsItem* item);
    QGraphicsItem* build(Row& row) const;

    // Building on demand fills rows in: the rows and their order stay.
    mutable std::vector<Row> m_rows;
    mutable int m_pendingCount = 0;
    mutable bool m_hasEmptyRows = false;
    QVector<QGraphicsItem*> m_shown;
    QHash<QGraphicsItem*, bool> m_selectMap;
    // Added since the map was last asked for: opening a conversation fills
    // no map that nobody reads.
    mutable QVector<QGraphicsItem*> m_unmapped;
    Builder m_builder;
};
