#include "CHVTable.h"

#include "CHVTableContentWidget.h"
#include "CHVTableItem.h"
#include "ITableItemWidgetData.h"

CHVTable::CHVTable(QWidget* parent)
    : QTableWidget(parent)
{
}

CHVTable::~CHVTable()
{
    delete m_itemData;
}

void CHVTable::setItemData(ITableItemWidgetData* data)
{
    if (data == m_itemData)
        return;
    delete m_itemData;
    m_itemData = data;
}

CHVTableItem* CHVTable::addTableItem(int row, int column, CHVTableContentWidget* widget)
{
    auto* item = new CHVTableItem;
    setItem(row, column, item);
    setCellWidget(row, column, widget);
    if (widget) {
        widget->setTable(this);
        widget->setTableItem(item);
    }
    item->setContentWidget(widget);
    return item;
}
