/*
 * Answers for the staff table by passing the phone column's text and look, and the remaining
 * roles, to shared base class helpers.
 */
#include "COrganizationStaffModel.h"

COrganizationStaffModel::COrganizationStaffModel(QObject* parent)
    : CFriendDataBaseModel(parent)
{
    m_headers << QStringLiteral("名称") << QStringLiteral("电话") << QStringLiteral("操作");
}

QVariant COrganizationStaffModel::data(const QModelIndex& index, int role) const
{
    if (!isOwnIndex(index))
        return QVariant();
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::TextAlignmentRole:
    case Qt::ForegroundRole:
        // Column 1 is the phone; the helper learns only whether this is that column.
        return phoneColumnData(row, index.column() == 1, role);
    case Qt::UserRole + 31:
        return cell(row, 3);
    default:
        return subjectData(index, role, { 4, 0, 1 });
    }
}
