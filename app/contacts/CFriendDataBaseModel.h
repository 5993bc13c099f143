#pragma once

#include <QAbstractTableModel>
#include <QHash>

// Base of the program's contact table models: a flat table whose row heights
// live in the model (Qt::SizeHintRole), so that views size rows per entry.
class CFriendDataBaseModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit CFriendDataBaseModel(QObject* parent = nullptr);

    // Resets the table to rows by columns; stored row heights are dropped.
    void setTableSize(int rows, int columns);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // SizeHintRole: QSize(0, the row's height) once a height was stored.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // SizeHintRole stores value.toInt() as the height of the index's row.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    int m_rows = 0;
    int m_columns = 0;
    QHash<int, int> m_rowHeights;
};
