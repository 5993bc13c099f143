#include "CMaincategoryCarSerises.h"

CMaincategoryCarSerises::CMaincategoryCarSerises(QObject* parent)
    : CFriendDataBaseModel(parent)
{
    m_headers << QStringLiteral("全删") << QStringLiteral("#") << QStringLiteral(" 厂商") << QStringLiteral(" 车系");
}

QVariant CMaincategoryCarSerises::data(const QModelIndex& index, int role) const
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
        if (column == 3)
            return cell(row, 1);
        return QVariant();
    case Qt::TextAlignmentRole:
        if (column == 1)
            return kCentred;
        if (column >= 2)
            return kLeft;
        return QVariant();
    case Qt::ForegroundRole:
        return brushOf("#222222");
    case Qt::UserRole + 1:
        return cell(row, 2);
    case Qt::UserRole + 19:
        return cell(row, 3);
    case Qt::UserRole + 20:
        return cell(row, 4);
    default:
        return CFriendDataBaseModel::data(index, role);
    }
}
