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
    case Qt::UserRole + 1:
        return cell(row, 3);
    case Qt::UserRole + 2:
        return cell(row, 0);
    case Qt::UserRole + 3:
        return cell(row, 1);
    case Qt::UserRole + 5:
        return QStringLiteral("#222222");
    case Qt::UserRole + 31:
        return cell(row, 2);
    default:
        return CFriendDataBaseModel::data(index, role);
    }
}
