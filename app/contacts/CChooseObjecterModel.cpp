/*
 * Answers UserRole+7 with the constant 2 for every row and UserRole+31 from cell 2, and leaves
 * other roles to subjectData with columns 3, 0 and 1.
 */
#include "CChooseObjecterModel.h"

CChooseObjecterModel::CChooseObjecterModel(QObject* parent)
    : CFriendDataBaseModel(parent)
{
    m_headers << QStringLiteral("内容") << QStringLiteral("操作");
}

QVariant CChooseObjecterModel::data(const QModelIndex& index, int role) const
{
    if (!isOwnIndex(index))
        return QVariant();
    const int row = index.row();
    switch (role) {
    case Qt::UserRole + 7:
        return 2;
    case Qt::UserRole + 31:
        return cell(row, 2);
    default:
        return subjectData(index, role, { 3, 0, 1 });
    }
}
