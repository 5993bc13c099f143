/*
 * Serves a page of ten labelled rows in two columns. Display and look go through the base class's
 * helpers, while user roles give single values by number.
 */
#include "COrganizationDetailpageModel.h"

namespace {

const QStringList& labels()
{
    // Built once, at the first call. The order has to follow the value numbers, and the count the
    // ten rows given to the base class.
    static const QStringList kLabels {
        QStringLiteral("企业简称: "),
        QStringLiteral("主营范围: "),
        QStringLiteral("主营车系: "),
        QStringLiteral("主营品类: "),
        QStringLiteral("地址: "),
        QStringLiteral("详细地址: "),
        QStringLiteral("企业类型: "),
        QStringLiteral("营业执照: "),
        QStringLiteral("门店照片: "),
        QStringLiteral("企业详情: "),
    };
    return kLabels;
}

} // namespace

COrganizationDetailpageModel::COrganizationDetailpageModel(QObject* parent)
    : CYellowpageModel(10, 2, parent)
{
}

QVariant COrganizationDetailpageModel::data(const QModelIndex& index, int role) const
{
    if (!isOwnIndex(index))
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return labelOrValue(index, labels(), { 0, 4, 5, 6 });
    case Qt::TextAlignmentRole:
    case Qt::ForegroundRole:
        return labelOrValueLook(index, role, true);
    case Qt::UserRole + 100:
        return value(1);
    case Qt::UserRole + 101:
        return value(2);
    case Qt::UserRole + 102:
        return value(3);
    // Role numbers do not follow value numbers: 103, 104 and 105 give values 9, 8 and 7, then 106
    // to 108 give 4 to 6. The two picture rows, 7 and 8, go through splitValue.
    case Qt::UserRole + 103:
        return value(9);
    case Qt::UserRole + 104:
        return splitValue(8);
    case Qt::UserRole + 105:
        return splitValue(7);
    case Qt::UserRole + 106:
        return value(4);
    case Qt::UserRole + 107:
        return value(5);
    case Qt::UserRole + 108:
        return value(6);
    default:
        return CYellowpageModel::data(index, role);
    }
}
