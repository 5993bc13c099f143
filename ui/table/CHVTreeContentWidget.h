#pragma once

#include <QWidget>

class CHVTree;
class CHVTreeItem;

// Base of the widget shown in a row of a CHVTree.
class CHVTreeContentWidget : public QWidget
{
public:
    explicit CHVTreeContentWidget(QWidget* parent = nullptr);

    // Redraws the row from its item's values.
    virtual void updateContent() = 0;

    void setTreeItem(CHVTreeItem* item);
    CHVTree* getTree() const { return m_tree; }
    CHVTreeItem* getTreeItem() const { return m_item; }

protected:
    CHVTree* m_tree = nullptr;
    CHVTreeItem* m_item = nullptr;
};
