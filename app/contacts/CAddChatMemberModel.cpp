#include "CAddChatMemberModel.h"

CAddChatMemberModel::CAddChatMemberModel(QObject* parent)
    : CFriendDataBaseModel(parent)
{
    m_headers << QStringLiteral("内容") << QStringLiteral("操作");
}

QVariant CAddChatMemberModel::data(const QModelIndex& index, int role) const
{
    if (!isOwnIndex(index))
        return QVariant();
    const int row = index.row();
    switch (role) {
    case Qt::UserRole + 1:
        return cell(row, 2);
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
