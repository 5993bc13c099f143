#include "CSystemInfoModel.h"

CSystemInfoModel::CSystemInfoModel(QObject* parent)
    : CFriendDataBaseModel(parent)
{
    m_headers << QStringLiteral("时间") << QStringLiteral("内容") << QStringLiteral("操作") << QStringLiteral("删除");
}

QVariant CSystemInfoModel::data(const QModelIndex& index, int role) const
{
    if (!isOwnIndex(index))
        return QVariant();
    const int row = index.row();
    const int column = index.column();
    const auto text = [this, row]() -> QVariant {
        return hasCell(row, 2) ? QVariant(cellText(row, 1) + cellText(row, 2)) : QVariant();
    };
    switch (role) {
    case Qt::DisplayRole:
        if (column == 0)
            return cell(row, 0);
        if (column == 1)
            return text();
        return QVariant();
    case Qt::ToolTipRole:
        return column == 1 ? text() : QVariant();
    case Qt::TextAlignmentRole:
        return column == 0 ? QVariant(kCentred) : QVariant();
    case Qt::ForegroundRole:
        return brushOf("#222222");
    case Qt::UserRole + 1:
        return cell(row, 4);
    case Qt::UserRole + 3:
        return cell(row, 1);
    case Qt::UserRole + 4:
        return cell(row, 2);
    case Qt::UserRole + 5:
    case Qt::UserRole + 6:
        return QStringLiteral("#20a0ff");
    case Qt::UserRole + 7:
        return cell(row, 3);
    default:
        return CFriendDataBaseModel::data(index, role);
    }
}

bool CSystemInfoModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!isOwnIndex(index))
        return false;
    if (role == Qt::UserRole + 7)
        return setCell(index, 3, value.toString());
    return CFriendDataBaseModel::setData(index, value, role);
}
