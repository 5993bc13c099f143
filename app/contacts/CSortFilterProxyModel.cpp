/*
 * Orders source rows by group and, within a group, by source row, whichever column is sorted.
 */
#include "CSortFilterProxyModel.h"

#include "CFriendDataBaseModel.h"

namespace {

// 0 checked, 1 not checked with UserRole+21 at 1, 2 the rest.
int groupOf(const QModelIndex& index)
{
    if (index.data(Qt::UserRole + 8).toBool())
        return 0;
    return index.data(Qt::UserRole + 21).toString().toInt() == 1 ? 1 : 2;
}

} // namespace

CSortFilterProxyModel::CSortFilterProxyModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{
}

bool CSortFilterProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // With another kind of source model no row precedes another, so the source order stays.
    if (!qobject_cast<CFriendDataBaseModel*>(sourceModel()))
        return false;
    const int leftGroup = groupOf(left);
    const int rightGroup = groupOf(right);
    if (leftGroup != rightGroup)
        return leftGroup < rightGroup;
    // Rows 0 to 3 in groups 2, 0, 1, 2 come out as 1, 2, 0, 3 when sorted ascending.
    return left.row() < right.row();
}
