#include "CChooseDiffAllianceObjecterModel.h"

CChooseDiffAllianceObjecterModel::CChooseDiffAllianceObjecterModel(QObject* parent)
    : CFriendDataBaseModel(parent)
{
    m_headers << QStringLiteral("内容");
}

QVariant CChooseDiffAllianceObjecterModel::data(const QModelIndex& index, int role) const
{
    if (!isOwnIndex(index))
        return QVariant();
    const int row = index.row();
    const QString type = cellText(row, 0);
    switch (role) {
    case Qt::UserRole + 1:
        return cell(row, 4);
    case Qt::UserRole + 2:
        return cell(row, 1);
    case Qt::UserRole + 3:
        return cell(row, 2);
    case Qt::UserRole + 4:
        if (type == QLatin1String("1"))
            return cell(row, 3);
        break;
    case Qt::UserRole + 5:
        return QStringLiteral("#222222");
    case Qt::UserRole + 13:
        return cell(row, 0);
    case Qt::UserRole + 18:
        return m_nItemType;
    case Qt::UserRole + 31:
        if (type == QLatin1String("0"))
            return cell(row, 3);
        break;
    default:
        break;
    }
    return CFriendDataBaseModel::data(index, role);
}
