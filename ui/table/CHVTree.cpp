/*
 * Builds rows and owns the row data object: a new item goes into the tree first, then gets its
 * widget, identity and height.
 */
#include "CHVTree.h"

#include "CHVTreeContentWidget.h"
#include "ITreeItemWidgetData.h"

CHVTree::CHVTree(QWidget* parent)
    : QTreeWidget(parent)
{
}

CHVTree::~CHVTree()
{
    delete m_itemData;
}

void CHVTree::setItemData(ITreeItemWidgetData* data)
{
    // Passing the current object again must not delete it.
    if (data == m_itemData)
        return;
    delete m_itemData;
    m_itemData = data;
}

void CHVTree::endUpdateTree()
{
}

CHVTreeItem* CHVTree::addTreeItem(
    FriendItemType type, const QString& identity, CHVTreeContentWidget* widget, int height)
{
    auto* item = new CHVTreeItem(this);
    setItemWidget(item, 0, widget);
    if (widget)
        widget->setTreeItem(item);
    item->setItemIdentify(type, identity);
    item->setItemHeight(height);
    return item;
}
