/*
 * Presents applications from stored cells. Cells 0 to 3 are the visible columns, while cell 4
 * travels with the row and is read through UserRole+1. An edit changes the review state only.
 */
#include "CAllianceapplyModel.h"

CAllianceapplyModel::CAllianceapplyModel(QObject* parent)
    : CFriendDataBaseModel(parent)
{
    m_headers << QStringLiteral("联盟类型") << QStringLiteral("联盟名称") << QStringLiteral("联系电话")
              << QStringLiteral("审核状态");
}

QVariant CAllianceapplyModel::data(const QModelIndex& index, int role) const
{
    if (!isOwnIndex(index))
        return QVariant();
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        // The limit keeps cell 4 out of the display even if a further column is asked for.
        return index.column() <= 3 ? cell(row, index.column()) : QVariant();
    case Qt::TextAlignmentRole:
        return kCentred;
    case Qt::ForegroundRole:
        return brushOf("#222222");
    case Qt::UserRole + 1:
        return cell(row, 4);
    default:
        return CFriendDataBaseModel::data(index, role);
    }
}

bool CAllianceapplyModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!isOwnIndex(index))
        return false;
    // Only EditRole is redirected to column 3; other roles keep the base model's handling.
    if (role != Qt::EditRole)
        return CFriendDataBaseModel::setData(index, value, role);
    // The review state, shown in column 3 whichever cell was edited.
    return setCell(index, 3, value.toString());
}
