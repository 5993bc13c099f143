#include "CFriendDataBaseModel.h"

#include <QSize>

CFriendDataBaseModel::CFriendDataBaseModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void CFriendDataBaseModel::setTableSize(int rows, int columns)
{
    beginResetModel();
    m_rows = qMax(0, rows);
    m_columns = qMax(0, columns);
    m_rowHeights.clear();
    endResetModel();
}

int CFriendDataBaseModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int CFriendDataBaseModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant CFriendDataBaseModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::SizeHintRole)
        return QVariant();
    const auto it = m_rowHeights.constFind(index.row());
    if (it == m_rowHeights.constEnd())
        return QVariant(); // the delegate's own size
    return QSize(0, it.value());
}

bool CFriendDataBaseModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::SizeHintRole)
        return false;
    m_rowHeights.insert(index.row(), value.toInt());
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), qMax(0, m_columns - 1)), { role });
    return true;
}
