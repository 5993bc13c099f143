#include "CHVAbstractTableModel.h"

CHVAbstractTableModel::CHVAbstractTableModel(const QFont& font, QObject* parent)
    : QAbstractTableModel(parent)
    , m_font(font)
{
}

// A flat table: cells have no children.
int CHVAbstractTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int CHVAbstractTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant CHVAbstractTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::FontRole)
        return m_font;
    if (role == FlagRole && index.row() < m_flags.size())
        return m_flags.at(index.row());
    return {};
}

bool CHVAbstractTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != FlagRole || !index.isValid() || index.row() >= m_flags.size())
        return false;
    m_flags[index.row()] = value.toBool();
    emit dataChanged(index, index);
    return true;
}

QVariant CHVAbstractTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    if (role == Qt::FontRole)
        return m_font;
    return {};
}

void CHVAbstractTableModel::InsertItem(const QStringList& row)
{
    beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size());
    m_rows.append(row);
    m_flags.append(false);
    endInsertRows();
}

void CHVAbstractTableModel::InsertItemfront(const QStringList& row)
{
    beginInsertRows(QModelIndex(), 0, 0);
    m_rows.prepend(row);
    m_flags.prepend(false);
    endInsertRows();
}

void CHVAbstractTableModel::InsertItems(const QList<QStringList>& rows)
{
    DelItems();
    if (rows.isEmpty())
        return;
    beginInsertRows(QModelIndex(), 0, rows.size() - 1);
    m_rows = rows;
    for (int i = 0; i < rows.size(); ++i)
        m_flags.append(false);
    endInsertRows();
}

void CHVAbstractTableModel::DelItem(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    m_flags.removeAt(row);
    endRemoveRows();
}

void CHVAbstractTableModel::DelItems()
{
    if (m_rows.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, m_rows.size() - 1);
    m_rows.clear();
    m_flags.clear();
    endRemoveRows();
}

void CHVAbstractTableModel::UpdateItems()
{
    if (m_rows.isEmpty())
        return;
    emit dataChanged(index(0, 0), index(m_rows.size() - 1, std::max(columnCount() - 1, 0)));
}
