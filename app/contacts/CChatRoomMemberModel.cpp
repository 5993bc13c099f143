/*
 * Answers the roles of a member row from its stored cells: UserRole+31 reads cell 2 directly, and
 * other roles go to subjectCellData with columns 3, 0 and 1.
 */
#include "CChatRoomMemberModel.h"

CChatRoomMemberModel::CChatRoomMemberModel(QObject* parent)
    : CFriendDataBaseModel(nullptr) // owned by its creator, never by a view
{
    Q_UNUSED(parent)
    m_headers << QString() << QStringLiteral("名称");
}

QVariant CChatRoomMemberModel::data(const QModelIndex& index, int role) const
{
    if (!isOwnIndex(index))
        return QVariant();
    const int row = index.row();
    switch (role) {
    case Qt::UserRole + 31:
        return cell(row, 2);
    default:
        return subjectCellData(index, role, { 3, 0, 1 });
    }
}
