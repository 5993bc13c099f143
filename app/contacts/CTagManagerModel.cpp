#include "CTagManagerModel.h"

CTagManagerModel::CTagManagerModel(QObject* parent)
    : CFriendDataBaseModel(parent)
{
    m_headers << QStringLiteral("分组名称") << QStringLiteral("操作");
}

QVariant CTagManagerModel::data(const QModelIndex& index, int role) const
{
    if (!isOwnIndex(index))
        return QVariant();
    const int row = index.row();
    const bool name = index.column() == 0;
    switch (role) {
    case Qt::DisplayRole:
        return name && hasCell(row, 0) ? QVariant(QLatin1Char(' ') + cellText(row, 0)) : QVariant();
    case Qt::EditRole:
        return name ? cell(row, 0) : QVariant();
    case Qt::ForegroundRole:
        return name ? brushOf("#222222") : QVariant();
    case Qt::UserRole + 1:
        return cell(row, 1);
    default:
        return CFriendDataBaseModel::data(index, role);
    }
}

bool CTagManagerModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!isOwnIndex(index))
        return false;
    if (role == Qt::EditRole)
        return setCell(index, 0, value.toString());
    if (role == Qt::UserRole + 1)
        return setCell(index, 1, value.toString());
    return CFriendDataBaseModel::setData(index, value, role);
}
