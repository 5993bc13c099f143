#pragma once

#include <QString>

class CHVTableItem;

// Cell texts of a CHVTable, supplied by its user; the table owns it.
class ITableItemWidgetData
{
public:
    ITableItemWidgetData() = default;
    ITableItemWidgetData(const ITableItemWidgetData&) = default;
    ITableItemWidgetData& operator=(const ITableItemWidgetData&) = default;
    virtual ~ITableItemWidgetData() = default;

    virtual QString getIcon(CHVTableItem* item) = 0;
    virtual QString getTitle(CHVTableItem* item) = 0;
    virtual QString getSubTitle(CHVTableItem* item) = 0;
    virtual QString getExtraText(CHVTableItem* item) = 0;
};
