/*
 * Serves picker rows from their cells and keeps the check marks in m_selected, one flag per row. A
 * write to UserRole+8 toggles the clicked row, clearing its group first when the row becomes
 * checked, and then announces the check column.
 */
#include "CChooseObjectsModel.h"

CChooseObjectsModel::CChooseObjectsModel(QObject* parent)
    : CChooseObjectsModel({ QStringLiteral("内容"), QStringLiteral("操作") }, parent)
{
}

CChooseObjectsModel::CChooseObjectsModel(const QStringList& headers, QObject* parent)
    : CFriendDataBaseModel(parent)
{
    m_headers << headers;
}

QVariant CChooseObjectsModel::data(const QModelIndex& index, int role) const
{
    if (!isOwnIndex(index))
        return QVariant();
    const int row = index.row();
    switch (role) {
    case Qt::UserRole + 13:
    case Qt::UserRole + 31:
        return headingRowData(row, role, 8);
    case Qt::UserRole + 14:
        return cell(row, 3);
    case Qt::UserRole + 15:
        return cell(row, 5);
    case Qt::UserRole + 16:
        return cell(row, 6);
    case Qt::UserRole + 17:
        return cell(row, 7);
    default:
        return subjectData(index, role, { 4, 1, 2 });
    }
}

bool CChooseObjectsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!isOwnIndex(index))
        return false;
    if (role != Qt::UserRole + 8)
        return CFriendDataBaseModel::setData(index, value, role);
    const int clicked = index.row();
    // The value is ignored and each write toggles, so writing to a checked row leaves its group
    // with nothing checked.
    if (m_selected.at(clicked)) {
        m_selected[clicked] = false;
    } else {
        // One choice per group: a row without a group cell is a group of its own.
        const QVariant group = cell(clicked, 3);
        for (int row = 0; row < m_rows.size(); ++row) {
            // Two invalid QVariants compare equal, so without isValid() the rows lacking a group
            // would clear each other.
            if (group.isValid() && cell(row, 3) == group)
                m_selected[row] = false;
        }
        m_selected[clicked] = true;
    }
    announceCheckColumn();
    return true;
}
