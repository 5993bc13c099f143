/*
 * Serves a page of nine labelled rows in two columns, with display going through the base class
 * and user roles giving the longer values and pictures.
 */
#include "COrganizationYellowpageModel.h"

namespace {

const QStringList& labels()
{
    static const QStringList kLabels {
        QStringLiteral("企业简称: "),
        QStringLiteral("主营范围: "),
        QStringLiteral("联系方式: "),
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

COrganizationYellowpageModel::COrganizationYellowpageModel(QObject* parent)
    : CYellowpageModel(9, 2, parent)
{
}

QVariant COrganizationYellowpageModel::data(const QModelIndex& index, int role) const
{
    if (!isOwnIndex(index))
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return labelOrValue(index, labels(), { 0, 1, 2, 3, 4, 5 });
    case Qt::TextAlignmentRole:
    case Qt::ForegroundRole:
        return labelOrValueLook(index, role, true);
    case Qt::UserRole + 100:
        return splitValue(1);
    // Roles 103 to 105 mean details, shop photos and licence, as in COrganizationDetailpageModel;
    // the value numbers are one lower because this page has one row fewer.
    case Qt::UserRole + 103:
        return value(8);
    case Qt::UserRole + 104:
        return splitValue(7);
    case Qt::UserRole + 105:
        return splitValue(6);
    default:
        return CYellowpageModel::data(index, role);
    }
}
