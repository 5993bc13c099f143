/*
 * Reuses the parent picker's row data, but a write to UserRole+8 toggles the clicked row alone, so
 * other checks in its group stay.
 */
#include "CChooseRoomMemberModel.h"

CChooseRoomMemberModel::CChooseRoomMemberModel(QObject* parent)
    : CChooseObjectsModel({ QString(), QStringLiteral("名称") }, nullptr) // owned by its creator
{
    Q_UNUSED(parent)
}

bool CChooseRoomMemberModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!isOwnIndex(index))
        return false;
    if (role != Qt::UserRole + 8)
        return CFriendDataBaseModel::setData(index, value, role);
    m_selected[index.row()] = !m_selected.at(index.row());
    announceCheckColumn();
    return true;
}
