/*
 * Shows fixed labels in column 0 and hands the alliance's values to the delegates through custom
 * roles. Roles it does not handle go to the base model.
 */
#include "CAllianceYellowpageModel.h"

namespace {

const QStringList& labels()
{
    // Built on first use and then shared, so repeated display requests return a label without
    // rebuilding the list.
    static const QStringList kLabels {
        QStringLiteral("秘书长单位: "),
        QStringLiteral("联盟电话: "),
        QStringLiteral("联盟详情: "),
    };
    return kLabels;
}

} // namespace

CAllianceYellowpageModel::CAllianceYellowpageModel(QObject* parent)
    : CYellowpageModel(3, 2, parent)
{
}

QVariant CAllianceYellowpageModel::data(const QModelIndex& index, int role) const
{
    if (!isOwnIndex(index))
        return QVariant();
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        // The values are drawn by the delegates from the roles below.
        return index.column() == 0 ? QVariant(labels().value(row)) : QVariant();
    case Qt::TextAlignmentRole:
    case Qt::ForegroundRole:
        return labelOrValueLook(index, role, false);
    // The role order differs from the value order: 109, 110 and 103 read values 0, 1 and 2.
    case Qt::UserRole + 103:
        return value(2);
    case Qt::UserRole + 109:
        return value(0);
    case Qt::UserRole + 110:
        return value(1);
    default:
        return CYellowpageModel::data(index, role);
    }
}
