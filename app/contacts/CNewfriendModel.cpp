/*
 * Maps the cells of a friend request to columns and roles. Only the time and the phone are shown
 * as text; the other columns answer nothing for display, and their content is reached through user
 * roles.
 */
#include "CNewfriendModel.h"

CNewfriendModel::CNewfriendModel(QObject* parent)
    : CFriendDataBaseModel(parent)
{
    m_headers << QStringLiteral("申请时间") << QStringLiteral("名称") << QStringLiteral("电话")
              << QStringLiteral("操作") << QStringLiteral("删除");
}

QVariant CNewfriendModel::data(const QModelIndex& index, int role) const
{
    if (!isOwnIndex(index))
        return QVariant();
    const int row = index.row();
    const int column = index.column();
    const bool shown = column == 0 || column == 2;
    switch (role) {
    case Qt::DisplayRole:
        if (column == 0)
            return cell(row, 0);
        // Column and cell numbers differ: column 2, the phone, is cell 3.
        if (column == 2)
            return cell(row, 3);
        return QVariant();
    case Qt::TextAlignmentRole:
        return shown ? QVariant(kCentred) : QVariant();
    case Qt::ForegroundRole:
        return shown ? brushOf("#222222") : QVariant();
    case Qt::UserRole + 1:
        return cell(row, 6);
    case Qt::UserRole + 2:
        return cell(row, 1);
    case Qt::UserRole + 3:
        return cell(row, 2);
    case Qt::UserRole + 5:
        return QStringLiteral("#20a0ff");
    case Qt::UserRole + 7:
        return cell(row, 4);
    case Qt::UserRole + 18:
        // A missing cell gives an invalid value, which a caller can tell from a stored 0; text
        // that is no number also reads as 0.
        return hasCell(row, 5) ? QVariant(cellText(row, 5).toInt()) : QVariant();
    default:
        return CFriendDataBaseModel::data(index, role);
    }
}

bool CNewfriendModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!isOwnIndex(index))
        return false;
    // Writes the cell that data() returns for the same role.
    if (role == Qt::UserRole + 7)
        return setCell(index, 4, value.toString());
    return CFriendDataBaseModel::setData(index, value, role);
}
