#pragma once

#include <QWidget>

class CHVTable;
class CHVTableItem;

// Base of the widget shown in a cell of a CHVTable.
class CHVTableContentWidget : public QWidget
{
public:
    explicit CHVTableContentWidget(QWidget* parent = nullptr);

    void setTable(CHVTable* table) { m_table = table; }
    CHVTable* getTable() const { return m_table; }
    void setTableItem(CHVTableItem* item) { m_item = item; }
    CHVTableItem* getTableItem() const { return m_item; }

protected:
    CHVTable* m_table = nullptr;
    CHVTableItem* m_item = nullptr;
};
