#include "CHVChatViewScene.h"

#include <QGraphicsItem>
#include <QSet>

CHVChatViewScene::CHVChatViewScene(QObject* parent)
    : QGraphicsScene(parent)
{
}

CHVChatViewScene::~CHVChatViewScene()
{
    // The graphics scene deletes what it holds; the rest is ours.
    for (QGraphicsItem* item : qAsConst(m_items)) {
        if (item->scene() != this)
            delete item;
    }
}

void CHVChatViewScene::addItem(QGraphicsItem* item, bool atTop, bool afterMore)
{
    m_unmapped.append(item);
    if (!atTop)
        m_items.append(item);
    else if (afterMore && !m_items.isEmpty())
        m_items.insert(1, item);
    else
        m_items.prepend(item);
}

void CHVChatViewScene::removeItem(QGraphicsItem* item)
{
    hide(item);
    m_shown.removeOne(item);
    m_selectMap.remove(item);
    m_unmapped.removeOne(item);
    m_items.removeOne(item);
    delete item;
}

void CHVChatViewScene::removeAllItems()
{
    for (QGraphicsItem* item : qAsConst(m_items)) {
        if (item->scene() != this)
            delete item;
    }
    clear();
    m_items.clear();
    m_shown.clear();
    m_selectMap.clear();
    m_unmapped.clear();
}

QHash<QGraphicsItem*, bool>& CHVChatViewScene::ItemSelectMap()
{
    if (!m_unmapped.isEmpty()) {
        m_selectMap.reserve(m_selectMap.size() + m_unmapped.size());
        for (QGraphicsItem* item : qAsConst(m_unmapped))
            m_selectMap.insert(item, false);
        m_unmapped.clear();
    }
    return m_selectMap;
}

void CHVChatViewScene::showOnly(const QVector<QGraphicsItem*>& items)
{
    const QSet<QGraphicsItem*> wanted(items.cbegin(), items.cend());
    for (QGraphicsItem* item : qAsConst(m_shown)) {
        if (!wanted.contains(item))
            hide(item);
    }
    m_shown.clear();
    for (QGraphicsItem* item : wanted) {
        if (item->scene() != this)
            QGraphicsScene::addItem(item);
        m_shown.append(item);
    }
}

void CHVChatViewScene::show(const QVector<QGraphicsItem*>& items)
{
    for (QGraphicsItem* item : items) {
        if (item->scene() == this)
            continue;
        QGraphicsScene::addItem(item);
        m_shown.append(item);
    }
}

void CHVChatViewScene::hide(QGraphicsItem* item)
{
    if (item->scene() == this)
        QGraphicsScene::removeItem(item);
}

void CHVChatViewScene::clearAllSelection()
{
    clearSelection();
    for (QGraphicsItem* item : qAsConst(m_items)) {
        if (item->isSelected())
            item->setSelected(false);
    }
}
