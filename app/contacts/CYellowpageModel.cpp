#include "CYellowpageModel.h"

#include <QBrush>
#include <QFont>

#include <algorithm>

CYellowpageModel::CYellowpageModel(int rows, int columns, QObject* parent)
    : QAbstractTableModel(parent)
    , m_nRowCount(qMax(0, rows))
    , m_nColumnCount(qMax(0, columns))
{
}

int CYellowpageModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_nRowCount;
}

int CYellowpageModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_nColumnCount;
}

bool CYellowpageModel::isOwnIndex(const QModelIndex& index) const
{
    return index.isValid() && index.model() == this && index.row() < m_nRowCount && index.column() < m_nColumnCount;
}

QVariant CYellowpageModel::data(const QModelIndex& index, int role) const
{
    if (!isOwnIndex(index) || role != Qt::FontRole)
        return QVariant();
    QFont font(QStringLiteral("微软雅黑"));
    font.setPixelSize(14);
    return font;
}

void CYellowpageModel::setValues(const QStringList& values)
{
    if (values != m_values)
        m_values = values;
    if (m_nRowCount > 0 && m_nColumnCount > 1)
        emit dataChanged(index(0, 1), index(m_nRowCount - 1, 1), {});
}

QVariant CYellowpageModel::value(int i) const
{
    return i >= 0 && i < m_values.size() ? QVariant(m_values.at(i)) : QVariant();
}

QVariant CYellowpageModel::splitValue(int i) const
{
    if (i < 0 || i >= m_values.size())
        return QVariant();
    return m_values.at(i).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

QVariant CYellowpageModel::labelOrValue(
    const QModelIndex& index, const QStringList& labels, std::initializer_list<int> valueRows) const
{
    const int row = index.row();
    if (index.column() == 0)
        return labels.value(row);
    if (index.column() != 1 || m_values.size() < 2)
        return QVariant();
    return std::find(valueRows.begin(), valueRows.end(), row) != valueRows.end() ? value(row) : QVariant();
}

QVariant CYellowpageModel::labelOrValueLook(const QModelIndex& index, int role, bool valueColumn)
{
    const bool label = index.column() == 0;
    if (role == Qt::TextAlignmentRole) {
        if (label)
            return int(Qt::AlignRight | Qt::AlignTop);
        return valueColumn && index.column() == 1 ? QVariant(int(Qt::AlignLeft | Qt::AlignTop)) : QVariant();
    }
    if (role == Qt::ForegroundRole) {
        if (label)
            return QBrush(QColor(QStringLiteral("#999999")));
        return valueColumn && index.column() == 1 ? QVariant(QBrush(QColor(QStringLiteral("#222222")))) : QVariant();
    }
    return QVariant();
}
