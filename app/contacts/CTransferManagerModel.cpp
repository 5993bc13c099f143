#include "CTransferManagerModel.h"

CTransferManagerModel::CTransferManagerModel(QObject* parent)
    : CFriendDataBaseModel(parent)
{
    m_headers << QStringLiteral("内容") << QStringLiteral("操作");
}

QVariant CTransferManagerModel::data(const QModelIndex& index, int role) const
{
    if (!isOwnIndex(index))
        return QVariant();
    return subjectData(index, role, { 2, 0, 1 });
}

bool CTransferManagerModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!isOwnIndex(index))
        return false;
    if (role != Qt::UserRole + 8)
        return CFriendDataBaseModel::setData(index, value, role);
    checkOnlyRow(index.row());
    return true;
}
