#pragma once

#include "CHVTreeItem.h"

#include <QTreeWidget>

class CHVTreeContentWidget;
class ITreeItemWidgetData;

// A tree of contact-like rows, ordered by type group and then by the pinyin
// initials of their titles.
class CHVTree : public QTreeWidget
{
    Q_OBJECT

public:
    explicit CHVTree(QWidget* parent = nullptr);
    ~CHVTree() override;

    CHVTreeItem* addTreeItem(FriendItemType type, const QString& identity, CHVTreeContentWidget* widget, int height);

    virtual void endUpdateTree();

    void setItemData(ITreeItemWidgetData* data);
    ITreeItemWidgetData* getItemData() const { return m_itemData; }

private:
    ITreeItemWidgetData* m_itemData = nullptr;
};
