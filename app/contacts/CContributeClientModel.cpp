/*
 * Maps roles to cells: UserRole+4 reads cell 2, UserRole+6 is one fixed colour, and UserRole+7
 * reads cell 3. Only UserRole+7 is written here; other writes go to the base class.
 */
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
    case Qt::UserRole + 4:
        return cell(row, 2);
    case Qt::UserRole + 6:
        return QStringLiteral("#666666");
    case Qt::UserRole + 7:
        return cell(row, 3);
    default:
        return subjectData(index, role, { 4, 0, 1 });
    }
}

bool CContributeClientModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!isOwnIndex(index))
        return false;
    // The value is passed on as text, so 2 becomes "2"; it goes to the same cell 3 that data()
    // reads for this role.
    if (role == Qt::UserRole + 7)
        return setCell(index, 3, value.toString());
    return CFriendDataBaseModel::setData(index, value, role);
}
