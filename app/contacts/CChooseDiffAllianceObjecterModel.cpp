/*
 * Serves rows whose cell 0 holds their kind: the heading roles go to headingRowData, and roles not
 * handled here to subjectData with columns 4, 1 and 2.
 */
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
    switch (role) {
    case Qt::UserRole + 4: // a second line on rows of kind "1"
        // Rows of another kind answer with an invalid QVariant, which means no second line.
        return cellText(row, 0) == QLatin1String("1") ? cell(row, 3) : QVariant();
    case Qt::UserRole + 13:
    case Qt::UserRole + 31:
        return headingRowData(row, role, 3);
    default:
        return subjectData(index, role, { 4, 1, 2 });
    }
}
