#include "CChooseFriendModel.h"

CChooseFriendModel::CChooseFriendModel(QObject* parent)
    : CFriendDataBaseModel(nullptr) // owned by its creator, never by a view
{
    Q_UNUSED(parent)
    m_headers << QStringLiteral("内容") << QStringLiteral("操作");
}

QVariant CChooseFriendModel::data(const QModelIndex& index, int role) const
{
    if (!isOwnIndex(index))
        return QVariant();
    const int row = index.row();
    switch (role) {
    case Qt::UserRole + 1:
        return cell(row, 3);
    case Qt::UserRole + 2:
        return cell(row, 1);
    case Qt::UserRole + 3:
        return cell(row, 2);
    case Qt::UserRole + 5:
        return QStringLiteral("#222222");
    case Qt::UserRole + 13:
        return cell(row, 0);
    case Qt::UserRole + 18:
        return m_nItemType;
    case Qt::UserRole + 31:
        if (cellText(row, 0) == QLatin1String("0"))
            return cell(row, 4);
        break;
    default:
        break;
    }
    return CFriendDataBaseModel::data(index, role);
}

bool CChooseFriendModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!isOwnIndex(index))
        return false;
    if (role != Qt::UserRole + 8)
        return CFriendDataBaseModel::setData(index, value, role);
    checkOnlyRow(index.row());
    return true;
}
