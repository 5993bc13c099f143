/*
 * Lists members and lets one be checked. Checking a row through UserRole+8 unchecks the others and
 * reorders the rows, while the texts and colours for both states come from data().
 */
#include "CSetAllicnceManagerModel.h"

CSetAllicnceManagerModel::CSetAllicnceManagerModel(QObject* parent)
    : CFriendDataBaseModel(parent)
{
    m_headers << QStringLiteral("内容") << QStringLiteral("操作");
}

QVariant CSetAllicnceManagerModel::data(const QModelIndex& index, int role) const
{
    if (!isOwnIndex(index))
        return QVariant();
    const int row = index.row();
    switch (role) {
    case Qt::UserRole + 4:
        return cell(row, 2);
    case Qt::UserRole + 26:
        return QStringLiteral("#222222");
    case Qt::UserRole + 6:
        return QStringLiteral("#666666");
    case Qt::UserRole + 21:
        return cell(row, 3);
    case Qt::UserRole + 23:
        return QStringLiteral("联盟秘书长");
    case Qt::UserRole + 24:
        return QStringLiteral("#ff0000");
    case Qt::UserRole + 25:
        return QStringLiteral("设置联盟秘书长");
    case Qt::UserRole + 31:
        return cell(row, 4);
    default:
        return subjectData(index, role, { 5, 0, 1 });
    }
}

bool CSetAllicnceManagerModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!isOwnIndex(index))
        return false;
    if (role != Qt::UserRole + 8)
        return CFriendDataBaseModel::setData(index, value, role);
    const int clicked = index.row();
    // A checked row cannot be unchecked by writing to it, only by checking another. The written
    // value itself is not read.
    if (m_selected.at(clicked))
        return false;
    for (bool& selected : m_selected)
        selected = false;
    m_selected[clicked] = true;

    // The checked row goes to the top with the current secretary (cell 3 is
    // 1, else row 0) right under it; rows move with their marks, heights stay
    // with their positions.
    int secretary = 0;
    for (int row = 0; row < m_rows.size(); ++row) {
        if (cellText(row, 3).toInt() == 1) {
            secretary = row;
            break;
        }
    }
    // The three lists are matched by position, so each move has to be made in all of them.
    const auto moveToTop = [this](int row) {
        m_rows.move(row, 0);
        m_selected.move(row, 0);
        m_marked.move(row, 0);
    };
    moveToTop(secretary);
    // Moving the secretary up pushes the rows above it down by one. From A, B, C, D with secretary
    // C, checking A gives C, A, B, D, then A from row 1 goes on top: A, C, B, D. Checking D, still
    // at row 3, gives D, C, A, B.
    if (clicked != secretary)
        moveToTop(clicked < secretary ? clicked + 1 : clicked);
    // Sent after the moves; the caller's index keeps its row number and may now denote another
    // member.
    announceCheckColumn();
    return true;
}
