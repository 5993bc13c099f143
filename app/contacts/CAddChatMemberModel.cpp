/*
 * Serves two-column rows of people, refusing foreign indexes and leaving the cell contents to
 * subjectData in the base.
 */
#include "CAddChatMemberModel.h"

CAddChatMemberModel::CAddChatMemberModel(QObject* parent)
    : CFriendDataBaseModel(parent)
{
    m_headers << QStringLiteral("内容") << QStringLiteral("操作");
}

QVariant CAddChatMemberModel::data(const QModelIndex& index, int role) const
{
    if (!isOwnIndex(index))
        return QVariant();
    return subjectData(index, role, { 2, 0, 1 });
}
