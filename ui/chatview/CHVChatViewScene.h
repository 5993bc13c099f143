#pragma once

#include <QGraphicsScene>
#include <QList>
#include <QMap>

// The scene of a chat view: keeps its message items in display order, top to
// bottom, and whether each is chosen in multi-select mode.
class CHVChatViewScene : public QGraphicsScene
{
    Q_OBJECT

public:
    explicit CHVChatViewScene(QObject* parent = nullptr);

    // At the top the item goes first, or second when afterMore (below the
    // leading more-messages item); otherwise last.
    void addItem(QGraphicsItem* item, bool atTop, bool afterMore);
    // Removes and deletes the item.
    void removeItem(QGraphicsItem* item);
    void removeAllItems();

    QList<QGraphicsItem*> getItems() const { return m_items; }
    QGraphicsItem* getItem(int index) const { return m_items.value(index); }
    int getCount() const { return m_items.size(); }
    QGraphicsItem* getLastItem() const { return m_items.last(); }
    QMap<QGraphicsItem*, bool>& ItemSelectMap() { return m_selectMap; }

private:
    QList<QGraphicsItem*> m_items;
    QMap<QGraphicsItem*, bool> m_selectMap;
};
