/*
 * Links a row widget to its item and that item's CHVTree; a null item leaves the known tree.
 */
#include "CHVTreeContentWidget.h"

#include "CHVTree.h"
#include "CHVTreeItem.h"

CHVTreeContentWidget::CHVTreeContentWidget(QWidget* parent)
    : QWidget(parent)
{
}

void CHVTreeContentWidget::setTreeItem(CHVTreeItem* item)
{
    m_item = item;
    if (item) {
        if (auto* tree = qobject_cast<CHVTree*>(item->treeWidget()))
            m_tree = tree;
    }
}
