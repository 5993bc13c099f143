/*
 * Answers for a table of users whose own columns may start after a leading one.
 */
#include "COtherUserModel.h"

COtherUserModel::COtherUserModel(QObject* parent)
    : CFriendDataBaseModel(parent)
{
    m_headers << QStringLiteral("名称") << QStringLiteral("电话") << QStringLiteral("操作");
}

QVariant COtherUserModel::data(const QModelIndex& index, int role) const
{
    if (!isOwnIndex(index))
        return QVariant();
    const int row = index.row();
    // With one leading column, table column 2 becomes 1, the phone; the leading column becomes -1
    // and matches nothing.
    const int column = index.column() - m_leadColumns;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::TextAlignmentRole:
    case Qt::ForegroundRole:
        return phoneColumnData(row, column == 1, role);
    default:
        return subjectData(index, role, { 3, 0, 1 });
    }
}
