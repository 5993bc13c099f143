/*
 * Serves a flat list from two parallel lists, the texts under DisplayRole and the values under
 * UserRole. Each method that adds or removes rows changes both lists between the begin and end
 * calls, which keeps attached views and persistent indexes in step.
 */
#include "CSearchKeyListModel.h"

CSearchKeyListModel::CSearchKeyListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int CSearchKeyListModel::rowCount(const QModelIndex&) const
{
    return m_texts.size();
}

QVariant CSearchKeyListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row();
    // Each role is checked against its own list, and a row beyond it yields an empty QVariant.
    if (role == Qt::DisplayRole)
        return row < m_texts.size() ? QVariant(m_texts.at(row)) : QVariant();
    if (role == Qt::UserRole)
        return row < m_values.size() ? m_values.at(row) : QVariant();
    return {};
}

bool CSearchKeyListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // EditRole, the default of the role argument, is refused, so callers must name DisplayRole or
    // UserRole.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::UserRole))
        return false;
    const int row = index.row();
    if (role == Qt::UserRole) {
        if (row < m_values.size())
            m_values[row] = value;
    } else if (row < m_texts.size()) {
        m_texts[row] = value.toString();
    }
    emit dataChanged(index, index);
    return true;
}

void CSearchKeyListModel::appendRow(const QString& text, const QVariant& value)
{
    const int row = m_texts.size();
    beginInsertRows(QModelIndex(), row, row);
    m_texts.append(text);
    m_values.append(value);
    endInsertRows();
}

void CSearchKeyListModel::appendRows(const QStringList& texts)
{
    if (texts.isEmpty())
        return;
    const int first = m_texts.size();
    // The last row is inclusive: three texts added to five rows announce rows 5 to 7. An empty
    // list has to return earlier, as its last row would lie before its first.
    beginInsertRows(QModelIndex(), first, first + texts.size() - 1);
    for (const QString& text : texts) {
        m_texts.append(text);
        // An empty value per text keeps both lists equally long, so a row number means the same
        // entry in each.
        m_values.append(QVariant());
    }
    endInsertRows();
}

void CSearchKeyListModel::insertRow(int row, const QString& text, const QVariant& value)
{
    // The row must already exist, so inserting at the end or into an empty model does nothing;
    // appendRow covers those cases.
    if (row < 0 || row >= m_texts.size())
        return;
    beginInsertRows(QModelIndex(), row, row);
    m_texts.insert(row, text);
    m_values.insert(row, value);
    endInsertRows();
}

void CSearchKeyListModel::insertRows(int row, const QStringList& texts)
{
    if (row < 0 || row >= m_texts.size() || texts.isEmpty())
        return;
    beginInsertRows(QModelIndex(), row, row + texts.size() - 1);
    for (int i = 0; i < texts.size(); ++i) {
        // Adding i keeps the order of the texts: A and B inserted at row 1 of x, y give x, A, B,
        // y.
        m_texts.insert(row + i, texts.at(i));
        m_values.insert(row + i, QVariant());
    }
    endInsertRows();
}

void CSearchKeyListModel::removeRow(int row)
{
    if (row < 0 || row >= m_texts.size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_texts.removeAt(row);
    if (row < m_values.size())
        m_values.removeAt(row);
    endRemoveRows();
}
