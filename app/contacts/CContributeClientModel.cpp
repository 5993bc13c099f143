#include "CContributeClientModel.h"

CContributeClientModel::CContributeClientModel(QObject* parent)
    : CFriendDataBaseModel(parent)
{
    m_headers << QStringLiteral("内容") << QStringLiteral("操作");
}

QVariant CContributeClientModel::data(const QModelIndex& index, int role) const
{
    if (!isOwnIndex(index))
        return QVariant();
    const int row = index.row();
    switch (role) {
    case Qt::UserRole + 1:
        return cell(row, 4);
    case Qt::UserRole + 2:
        return cell(row, 0);
    case Qt::UserRole + 3:
        return cell(row, 1);
    case Qt::UserRole + 4:
        return cell(row, 2);
    case Qt::UserRole + 5:
        return QStringLiteral("#222222");
    case Qt::UserRole + 6:
        return QStringLiteral("#666666");
    case Qt::UserRole + 7:
        return cell(row, 3);
    case Qt::UserRole + 18:
        return 7;
    default:
        return CFriendDataBaseModel::data(index, role);
    }
}

bool CContributeClientModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!isOwnIndex(index))
        return false;
    if (role == Qt::UserRole + 7)
        return setCell(index, 3, value.toString());
    return CFriendDataBaseModel::setData(index, value, role);
}
