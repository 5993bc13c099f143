#pragma once

#include <QTableWidget>

class CHVTableContentWidget;
class CHVTableItem;
class ITableItemWidgetData;

// A table whose cells show content widgets.
class CHVTable : public QTableWidget
{
    Q_OBJECT

public:
    explicit CHVTable(QWidget* parent = nullptr);
    ~CHVTable() override;

    CHVTableItem* addTableItem(int row, int column, CHVTableContentWidget* widget);

    void setItemData(ITableItemWidgetData* data);
    ITableItemWidgetData* getItemData() const { return m_itemData; }

private:
    ITableItemWidgetData* m_itemData = nullptr;
};
