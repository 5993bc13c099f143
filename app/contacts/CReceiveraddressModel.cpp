/*
 * Keeps each delivery address as a list of cells and maps them to columns and roles. The region
 * column joins three cells, so it is read as one text but written cell by cell through UserRole+10
 * to +12. Whole rows can also be replaced or moved, with views told through dataChanged.
 */
#include "CReceiveraddressModel.h"

CReceiveraddressModel::CReceiveraddressModel(QObject* parent)
    : CFriendDataBaseModel(parent)
{
    m_headers << QStringLiteral("收货人") << QStringLiteral("所在地区") << QStringLiteral("详细地址")
              << QStringLiteral("联系电话") << QStringLiteral("删除");
}

QVariant CReceiveraddressModel::data(const QModelIndex& index, int role) const
{
    if (!isOwnIndex(index))
        return QVariant();
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case 0:
            return cell(row, 0);
        case 1:
            // Cell 3 is the last of the three parts; without it the column stays blank.
            if (!hasCell(row, 3))
                return QVariant();
            // The three-argument arg() fills all places in one pass, so a "%1" inside a part is
            // not replaced in turn.
            return QStringLiteral("%1 %2 %3").arg(cellText(row, 1), cellText(row, 2), cellText(row, 3));
        case 2:
            return cell(row, 4);
        case 3:
            return cell(row, 5);
        default:
            return QVariant();
        }
    case Qt::TextAlignmentRole:
        return kCentred;
    case Qt::ForegroundRole:
        return brushOf("#222222");
    case Qt::UserRole + 1:
        return cell(row, 7);
    case Qt::UserRole + 9:
        return hasCell(row, 6) ? QVariant(cellText(row, 6).toInt()) : QVariant();
    case Qt::UserRole + 10:
        return cell(row, 1);
    case Qt::UserRole + 11:
        return cell(row, 2);
    case Qt::UserRole + 12:
        return cell(row, 3);
    default:
        return CFriendDataBaseModel::data(index, role);
    }
}

bool CReceiveraddressModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!isOwnIndex(index))
        return false;
    // Cells hold text: a flag written as the number 1 is stored as "1" and turned back by toInt()
    // when read.
    const QString text = value.toString();
    switch (role) {
    case Qt::EditRole:
        switch (index.column()) {
        case 0:
            return setCell(index, 0, text);
        case 2:
            return setCell(index, 4, text);
        case 3:
            return setCell(index, 5, text);
        default:
            return true; // the region is edited through its three roles
        }
    case Qt::UserRole + 9:
        return setCell(index, 6, text);
    case Qt::UserRole + 10:
        return setCell(index, 1, text);
    case Qt::UserRole + 11:
        return setCell(index, 2, text);
    case Qt::UserRole + 12:
        return setCell(index, 3, text);
    default:
        return CFriendDataBaseModel::setData(index, value, role);
    }
}

void CReceiveraddressModel::updateRowData(int row, const QStringList& cells)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // The whole list is replaced, so cells left out of a shorter one are gone. An unknown row is
    // ignored without a signal.
    m_rows[row] = cells;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1), {});
}

void CReceiveraddressModel::moveFlaggedRowToTop()
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (cellText(row, 6).toInt() != 1)
            continue;
        // With rows A, B, C and C flagged the order becomes C, A, B. Selections and persistent
        // indexes do not follow, since only dataChanged is sent.
        m_rows.move(row, 0);
        emit dataChanged(index(0, 0), index(m_rows.size() - 1, columnCount() - 1), {});
        // Ends at the first flagged row; if there is none, nothing moves and no signal is sent.
        return;
    }
}
