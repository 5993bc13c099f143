/*
 * Extends the user table by a column for the main car series, which is answered here, while phone
 * and remaining roles go to base class helpers.
 */
#include "COtherUserMoreModel.h"

COtherUserMoreModel::COtherUserMoreModel(QObject* parent)
    : CFriendDataBaseModel(parent)
{
    m_headers << QStringLiteral("名称") << QStringLiteral("电话") << QStringLiteral("联盟内主营车系")
              << QStringLiteral("操作");
}

QVariant COtherUserMoreModel::data(const QModelIndex& index, int role) const
{
    if (!isOwnIndex(index))
        return QVariant();
    const int row = index.row();
    // With one leading column, the car series sits in table column 3 and still becomes 2 here.
    const int column = index.column() - m_leadColumns;
    switch (role) {
    case Qt::ToolTipRole:
        // The full text as a tooltip helps where the column is too narrow for it.
        return column == 2 ? cell(row, 3) : QVariant();
    case Qt::DisplayRole:
        if (column == 2) // the main car series
            return cell(row, 3);
        // Display of the other columns shares the phone column's path.
        Q_FALLTHROUGH();
    case Qt::TextAlignmentRole:
    case Qt::ForegroundRole:
        return phoneColumnData(row, column == 1, role);
    default:
        return subjectData(index, role, { 4, 0, 1 });
    }
}

bool COtherUserMoreModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!isOwnIndex(index))
        return false;
    if (role == Qt::UserRole + 27) // the cell under the edited column
        return setCell(index, index.column(), value.toString());
    return CFriendDataBaseModel::setData(index, value, role);
}
