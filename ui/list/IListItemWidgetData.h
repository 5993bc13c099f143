#pragma once

#include <QString>

class CHVListItem;

// Row texts for the painters of a session list; the main program supplies it
// and the list owns it.
class IListItemWidgetData
{
public:
    IListItemWidgetData() = default;
    IListItemWidgetData(const IListItemWidgetData&) = default;
    IListItemWidgetData& operator=(const IListItemWidgetData&) = default;
    virtual ~IListItemWidgetData() = default;

    virtual QString getAvatar(CHVListItem* item) = 0;
    virtual QString getTitle(CHVListItem* item) = 0;
    virtual QString getExtraText(CHVListItem* item) = 0;
    virtual QString getLastMessage(CHVListItem* item) = 0;
    virtual QString getUnionName(CHVListItem* item) = 0;
    virtual QString getTimeText(CHVListItem* item) = 0;
    virtual int getUnreadCount(CHVListItem* item) = 0;
};
