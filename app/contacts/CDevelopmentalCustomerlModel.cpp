#include "CDevelopmentalCustomerlModel.h"

CDevelopmentalCustomerlModel::CDevelopmentalCustomerlModel(QObject* parent)
    : CFriendDataBaseModel(parent)
{
    m_headers << QStringLiteral("名称") << QStringLiteral("电话") << QStringLiteral("可见共享好友")
              << QStringLiteral("操作");
}

QVariant CDevelopmentalCustomerlModel::data(const QModelIndex& index, int role) const
{
    if (!isOwnIndex(index))
        return QVariant();
    const int row = index.row();
    const bool phone = index.column() == 1;
    switch (role) {
    case Qt::DisplayRole:
        return phone ? cell(row, 2) : QVariant();
    case Qt::TextAlignmentRole:
        return phone ? QVariant(kCentred) : QVariant();
    case Qt::ForegroundRole:
        return phone ? brushOf("#222222") : QVariant();
    case Qt::UserRole + 1:
        return cell(row, 4);
    case Qt::UserRole + 2:
        return cell(row, 0);
    case Qt::UserRole + 3:
        return cell(row, 1);
    case Qt::UserRole + 5:
        return QStringLiteral("#222222");
    case Qt::UserRole + 8: // the shared-friends switch, kept in the row
        return cell(row, 3);
    case Qt::UserRole + 18:
        return m_nItemType;
    default:
        return CFriendDataBaseModel::data(index, role);
    }
}

bool CDevelopmentalCustomerlModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!isOwnIndex(index))
        return false;
    if (role == Qt::UserRole + 8)
        return setCell(index, 3, value.toString());
    return CFriendDataBaseModel::setData(index, value, role);
}
