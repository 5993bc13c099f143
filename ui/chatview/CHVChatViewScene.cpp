#include "CHVChatViewScene.h"

#include <QGraphicsItem>

CHVChatViewScene::CHVChatViewScene(QObject* parent)
    : QGraphicsScene(parent)
{
}

void CHVChatViewScene::addItem(QGraphicsItem* item, bool atTop, bool afterMore)
{
    QGraphicsScene::addItem(item);
    m_selectMap.insert(item, false);
    if (!atTop)
        m_items.append(item);
    else if (afterMore && !m_items.isEmpty())
        m_items.insert(1, item);
    else
        m_items.prepend(item);
}

void CHVChatViewScene::removeItem(QGraphicsItem* item)
{
    QGraphicsScene::removeItem(item);
    m_selectMap.remove(item);
    m_items.removeOne(item);
    delete item;
}

void CHVChatViewScene::removeAllItems()
{
    clear();
    m_items.clear();
    m_selectMap.clear();
}
