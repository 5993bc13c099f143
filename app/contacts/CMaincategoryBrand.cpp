/*
 * Gives a brand table its three headers and its cell data, passing roles it does not handle to the
 * base model.
 */
#include "CMaincategoryBrand.h"

CMaincategoryBrand::CMaincategoryBrand(QObject* parent)
    : CFriendDataBaseModel(parent)
{
    m_headers << QStringLiteral("全删") << QStringLiteral("#") << QStringLiteral("品牌");
}

QVariant CMaincategoryBrand::data(const QModelIndex& index, int role) const
{
    if (!isOwnIndex(index))
        return QVariant();
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::TextAlignmentRole:
    case Qt::ForegroundRole:
        return numberedListData(row, index.column(), role);
    // Reads cell 1 whatever the index's column, so any cell of the row can be asked for it.
    case Qt::UserRole + 1:
        return cell(row, 1);
    default:
        return CFriendDataBaseModel::data(index, role);
    }
}
