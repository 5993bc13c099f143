/*
 * Lists people to pick from: data() answers from the row's cells, and setData() turns a write to
 * UserRole+8 into a single choice through checkOnlyRow.
 */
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
    switch (role) {
    case Qt::UserRole + 13:
    case Qt::UserRole + 31:
        return headingRowData(index.row(), role, 4);
    default:
        return subjectData(index, role, { 3, 1, 2 });
    }
}

bool CChooseFriendModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!isOwnIndex(index))
        return false;
    if (role != Qt::UserRole + 8)
        return CFriendDataBaseModel::setData(index, value, role);
    // The written value is not looked at: false passes the row to checkOnlyRow just as true does,
    // and the write reports success.
    checkOnlyRow(index.row());
    return true;
}
