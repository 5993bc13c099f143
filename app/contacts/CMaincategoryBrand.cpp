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
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (column == 1)
            return row + 1;
        if (column == 2)
            return cell(row, 0);
        return QVariant();
    case Qt::TextAlignmentRole:
        if (column == 1)
            return kCentred;
        if (column == 2)
            return kLeft;
        return QVariant();
    case Qt::ForegroundRole:
        return brushOf("#222222");
    case Qt::UserRole + 1:
        return cell(row, 1);
    default:
        return CFriendDataBaseModel::data(index, role);
    }
}
