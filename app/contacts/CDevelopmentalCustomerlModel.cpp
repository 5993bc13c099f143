/*
 * Serves customer rows of cells onto the item roles: cell 2 as the phone in column 1, cell 3 as
 * the switch, and cells 4, 0 and 1 as id, avatar and name.
 */
#include "CDevelopmentalCustomerlModel.h"

CDevelopmentalCustomerlModel::CDevelopmentalCustomerlModel(QObject* parent)
    : CFriendDataBaseModel(parent)
{
    m_headers << QStringLiteral("名称") << QStringLiteral("电话") << QStringLiteral("可见共享好友")
              << QStringLiteral("操作");
}

QVariant CDevelopmentalCustomerlModel::data(const QModelIndex& index, int role) const
{
    if (!isOwnIndex(index))
        return QVariant();
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::TextAlignmentRole:
    case Qt::ForegroundRole:
        return phoneColumnData(row, index.column() == 1, role);
    case Qt::UserRole + 8: // the shared-friends switch, kept in the row
        return cell(row, 3);
    default:
        return subjectData(index, role, { 4, 0, 1 });
    }
}

bool CDevelopmentalCustomerlModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!isOwnIndex(index))
        return false;
    // Caught before the base call, which would store this role as the row's boolean mark, where
    // data() here would not find it.
    if (role == Qt::UserRole + 8)
        return setCell(index, 3, value.toString());
    return CFriendDataBaseModel::setData(index, value, role);
}
