#include "CStaffmanageModel.h"

CStaffmanageModel::CStaffmanageModel(QObject* parent)
    : CFriendDataBaseModel(parent)
{
    m_headers << QStringLiteral("员工姓名") << QString();
}

QVariant CStaffmanageModel::data(const QModelIndex& index, int role) const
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
    default:
        return CFriendDataBaseModel::data(index, role);
    }
}

bool CStaffmanageModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!isOwnIndex(index))
        return false;
    if (role != Qt::UserRole + 8)
        return CFriendDataBaseModel::setData(index, value, role);
    checkOnlyRow(index.row()); // a click toggles, whatever the value
    return true;
}
