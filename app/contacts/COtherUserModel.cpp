#include "COtherUserModel.h"

COtherUserModel::COtherUserModel(QObject* parent)
    : CFriendDataBaseModel(parent)
{
    m_headers << QStringLiteral("名称") << QStringLiteral("电话") << QStringLiteral("操作");
}

QVariant COtherUserModel::data(const QModelIndex& index, int role) const
{
    if (!isOwnIndex(index))
        return QVariant();
    const int row = index.row();
    const int column = index.column() - m_leadColumns;
    switch (role) {
    case Qt::DisplayRole:
        if (column == 1)
            return cell(row, 2);
        return QVariant();
    case Qt::TextAlignmentRole:
        return column == 1 ? QVariant(kCentred) : QVariant();
    case Qt::ForegroundRole:
        return column == 1 ? brushOf("#222222") : QVariant();
    case Qt::UserRole + 1:
        return cell(row, 3);
    case Qt::UserRole + 2:
        return cell(row, 0);
    case Qt::UserRole + 3:
        return cell(row, 1);
    case Qt::UserRole + 5:
        return QStringLiteral("#222222");
    case Qt::UserRole + 18:
        return m_nItemType;
    default:
        return CFriendDataBaseModel::data(index, role);
    }
}
