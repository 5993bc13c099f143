#pragma once

#include <QGraphicsScene>
#include <QHash>
#include <QList>
#include <QVector>

// The scene of a chat view: keeps every message item in display order, top to
// bottom, and whether each is chosen in multi-select mode. Only the items the
// view shows (those near its viewport) are in the graphics scene at a time;
// the others wait outside it with their place and state.
class CHVChatViewScene : public QGraphicsScene
{
    Q_OBJECT

public:
    explicit CHVChatViewScene(QObject* parent = nullptr);
    ~CHVChatViewScene() override;

    // At the top the item goes first, or second when afterMore (below the
    // leading more-messages item); otherwise last. The item is not shown yet.
    void addItem(QGraphicsItem* item, bool atTop, bool afterMore);
    // Removes and deletes the item.
    void removeItem(QGraphicsItem* item);
    void removeAllItems();

    // Puts these message items into the graphics scene and takes out the
    // others shown so far.
    void showOnly(const QVector<QGraphicsItem*>& items);
    // Puts these message items into the graphics scene as well.
    void show(const QVector<QGraphicsItem*>& items);
    int getShownCount() const { return m_shown.size(); }
    // Deselects every message item, shown or not.
    void clearAllSelection();

    QList<QGraphicsItem*> getItems() const { return m_items; }
    QGraphicsItem* getItem(int index) const { return m_items.value(index); }
    int getCount() const { return m_items.size(); }
    QGraphicsItem* getLastItem() const { return m_items.last(); }
    // Every message item with whether it is chosen (false when added).
    QHash<QGraphicsItem*, bool>& ItemSelectMap();

private:
    void hide(QGraphicsItem* item);

    QList<QGraphicsItem*> m_items;
    QVector<QGraphicsItem*> m_shown;
    QHash<QGraphicsItem*, bool> m_selectMap;
    // Added since the map was last asked for: opening a conversation fills
    // no map that nobody reads.
    QVector<QGraphicsItem*> m_unmapped;
};
