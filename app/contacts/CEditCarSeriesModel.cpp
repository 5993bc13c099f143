/*
 * Serves car series rows under one column: cell 2 is editable text under UserRole+4, cells 3, 0
 * and 1 are id, avatar and name, and the button texts and colours are the same for all rows.
 */
#include "CEditCarSeriesModel.h"

CEditCarSeriesModel::CEditCarSeriesModel(int mode, QObject* parent)
    : CFriendDataBaseModel(parent)
    , m_nMode(mode)
{
    m_headers << QStringLiteral("信息");
}

QVariant CEditCarSeriesModel::data(const QModelIndex& index, int role) const
{
    if (!isOwnIndex(index))
        return QVariant();
    const int row = index.row();
    switch (role) {
    case Qt::UserRole + 4:
        return cell(row, 2);
    case Qt::UserRole + 6:
        return QStringLiteral("#999999");
    case Qt::UserRole + 8: // remove buttons in a non-zero mode, add buttons otherwise
        return m_nMode;
    case Qt::UserRole + 23:
        return QStringLiteral("移除");
    case Qt::UserRole + 24:
        return QStringLiteral("#ff0000");
    case Qt::UserRole + 25:
        return QStringLiteral("添加");
    case Qt::UserRole + 26:
        return QStringLiteral("#29a1f7");
    case Qt::UserRole + 28:
        return QStringLiteral("#fcfbe5");
    default:
        // This helper, unlike subjectData(), gives no item type under UserRole+18, so
        // getAvatarPath() reads kind 0 and ends at the default organisation picture.
        return subjectCellData(index, role, { 3, 0, 1 });
    }
}

bool CEditCarSeriesModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!isOwnIndex(index))
        return false;
    if (role == Qt::UserRole + 4)
        return setCell(index, 2, value.toString());
    return CFriendDataBaseModel::setData(index, value, role);
}
