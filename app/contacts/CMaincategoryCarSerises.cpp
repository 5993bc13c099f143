/*
 * Gives a car series table its four headers and its cell data, passing roles it does not handle to
 * the base model.
 */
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
    switch (role) {
    case Qt::DisplayRole:
    case Qt::TextAlignmentRole:
    case Qt::ForegroundRole:
        return numberedListData(row, index.column(), role);
    // This role and the two below read cells 2, 3 and 4 of the row whatever the index's column, so
    // any cell can be asked.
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
