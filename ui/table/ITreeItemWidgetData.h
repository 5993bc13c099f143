#pragma once

#include <QString>

class CHVTreeItem;

// Row texts of a CHVTree, supplied by its user; the tree owns it.
class ITreeItemWidgetData
{
public:
    ITreeItemWidgetData() = default;
    ITreeItemWidgetData(const ITreeItemWidgetData&) = default;
    ITreeItemWidgetData& operator=(const ITreeItemWidgetData&) = default;
    virtual ~ITreeItemWidgetData() = default;

    virtual QString getIcon(CHVTreeItem* item) = 0;
    virtual QString getTitle(CHVTreeItem* item) = 0;
    virtual QString getSubTitle(CHVTreeItem* item) = 0;
    virtual QString getExtraText(CHVTreeItem* item) = 0;
};
