/*
 * Stores table rows as lists of texts beside parallel lists of marks and heights, and tells
 * attached views about each change. Subclasses answer their own roles first, through the shared
 * helpers here, and pass the rest down to data() and setData(). The row and mark lists change
 * together between the begin and end calls, so a position means the same row in each. The height
 * list may be longer than the others, because clearing keeps it.
 */
#include "CFriendDataBaseModel.h"

#include "HVOrganize.h"
#include "HVPlatform.h"
#include "HVUser.h"
#include "IContextService.h"

#include <QSize>

namespace {

constexpr auto kOrganDefault = ":/Resources/organization_smalldefaultavater.png";
constexpr auto kPersonDefault = ":/Resources/person_smalldefaultavater.png";
constexpr int kFirstMarkRole = Qt::UserRole + 8;
constexpr int kSecondMarkRole = Qt::UserRole + 22;

} // namespace

CFriendDataBaseModel::CFriendDataBaseModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

QFont CFriendDataBaseModel::cellFont()
{
    QFont font(QStringLiteral("微软雅黑"));
    font.setPixelSize(14);
    return font;
}

int CFriendDataBaseModel::rowCount(const QModelIndex& parent) const
{
    // A flat table has no children, so a valid parent must report 0 rows; otherwise tree-aware
    // views would look for rows below each cell.
    return parent.isValid() ? 0 : m_rows.size();
}

int CFriendDataBaseModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

bool CFriendDataBaseModel::isOwnIndex(const QModelIndex& index) const
{
    // The model check refuses indexes of a proxy model, and the size checks refuse an index kept
    // from before rows were removed.
    return index.isValid() && index.model() == this && index.row() < m_rows.size() && index.column() < m_headers.size();
}

bool CFriendDataBaseModel::hasCell(int row, int k) const
{
    return row >= 0 && row < m_rows.size() && k >= 0 && k < m_rows.at(row).size();
}

QVariant CFriendDataBaseModel::cell(int row, int k) const
{
    return hasCell(row, k) ? QVariant(m_rows.at(row).at(k)) : QVariant();
}

QString CFriendDataBaseModel::cellText(int row, int k) const
{
    return hasCell(row, k) ? m_rows.at(row).at(k) : QString();
}

bool CFriendDataBaseModel::setCell(const QModelIndex& index, int k, const QString& text)
{
    if (!isOwnIndex(index) || !hasCell(index.row(), k))
        return false;
    m_rows[index.row()][k] = text;
    // The whole row: a cell shows under roles every column serves, and some
    // cells show in another column than the one edited.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1), {});
    return true;
}

void CFriendDataBaseModel::announceCheckColumn()
{
    if (m_rows.isEmpty() || m_headers.isEmpty())
        return;
    // Column 1 where there is one; with a single header the result is qMin(1, 0), so column 0 is
    // announced.
    const int column = qMin(1, m_headers.size() - 1);
    emit dataChanged(index(0, column), index(m_rows.size() - 1, column), {});
}

void CFriendDataBaseModel::checkOnlyRow(int row)
{
    if (row < 0 || row >= m_selected.size())
        return;
    // With row 2 checked, a call for row 2 leaves nothing checked, while a call for row 0 clears
    // row 2 and checks row 0.
    if (m_selected.at(row)) {
        m_selected[row] = false;
    } else {
        for (bool& selected : m_selected)
            selected = false;
        m_selected[row] = true;
    }
    announceCheckColumn();
}

QVariant CFriendDataBaseModel::brushOf(const char* colorName)
{
    return QBrush(QColor(QLatin1String(colorName)));
}

QVariant CFriendDataBaseModel::data(const QModelIndex& index, int role) const
{
    if (!isOwnIndex(index))
        return QVariant();
    const int row = index.row();
    switch (role) {
    case Qt::FontRole:
        return cellFont();
    case Qt::SizeHintRole:
        // The width of 0 is a placeholder, as just the height is kept per row.
        return row < m_heights.size() ? QVariant(QSize(0, m_heights.at(row))) : QVariant();
    case kFirstMarkRole:
        return row < m_selected.size() ? QVariant(m_selected.at(row)) : QVariant();
    case kSecondMarkRole:
        return row < m_marked.size() ? QVariant(m_marked.at(row)) : QVariant();
    default:
        return QVariant();
    }
}

QVariant CFriendDataBaseModel::subjectCellData(const QModelIndex& index, int role, SubjectCells cells) const
{
    const int row = index.row();
    switch (role) {
    case Qt::UserRole + 1:
        return cell(row, cells.id);
    case Qt::UserRole + 2:
        return cell(row, cells.avatar);
    case Qt::UserRole + 3:
        return cell(row, cells.name);
    case Qt::UserRole + 5:
        return QStringLiteral("#222222");
    default:
        // The class name in the call matters: subclasses reach this helper from their own data(),
        // so a virtual call would come back here without end.
        return CFriendDataBaseModel::data(index, role);
    }
}

QVariant CFriendDataBaseModel::subjectData(const QModelIndex& index, int role, SubjectCells cells) const
{
    return role == Qt::UserRole + 18 ? QVariant(m_nItemType) : subjectCellData(index, role, cells);
}

// For a row starting with "0", UserRole+31 gives the title cell; for a row starting with "1" it
// gives an invalid value, which lets a delegate tell headings from entries.
QVariant CFriendDataBaseModel::headingRowData(int row, int role, int titleCell) const
{
    if (role == Qt::UserRole + 13)
        return cell(row, 0);
    if (role == Qt::UserRole + 31 && cellText(row, 0) == QLatin1String("0"))
        return cell(row, titleCell);
    return QVariant();
}

QVariant CFriendDataBaseModel::numberedListData(int row, int column, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        if (column == 1)
            return row + 1;
        // The first two columns have no cells behind them, so column 2 shows cell 0 and column 4
        // shows cell 2. Column 0 gives no text.
        return column >= 2 ? cell(row, column - 2) : QVariant();
    case Qt::TextAlignmentRole:
        if (column == 1)
            return kCentred;
        return column >= 2 ? QVariant(kLeft) : QVariant();
    case Qt::ForegroundRole:
        return brushOf("#222222");
    default:
        return QVariant();
    }
}

QVariant CFriendDataBaseModel::phoneColumnData(int row, bool phoneColumn, int role) const
{
    if (!phoneColumn)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return cell(row, 2);
    case Qt::TextAlignmentRole:
        return kCentred;
    case Qt::ForegroundRole:
        return brushOf("#222222");
    default:
        return QVariant();
    }
}

bool CFriendDataBaseModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!isOwnIndex(index))
        return false;
    const int row = index.row();
    switch (role) {
    case Qt::SizeHintRole:
        // Takes a plain integer height, although data() answers the same role with a QSize;
        // passing a QSize here would convert to 0.
        m_heights[row] = value.toInt();
        break;
    case kFirstMarkRole:
        m_selected[row] = value.toBool();
        break;
    case kSecondMarkRole:
        m_marked[row] = value.toBool();
        break;
    default:
        return false;
    }
    emit dataChanged(this->index(row, 0), this->index(row, columnCount() - 1), {});
    return true;
}

QVariant CFriendDataBaseModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Answered before the orientation test, so vertical headers get the font as well, though they
    // get no text.
    if (role == Qt::FontRole)
        return cellFont();
    if (orientation != Qt::Horizontal)
        return QVariant();
    if (role == Qt::DisplayRole)
        return section >= 0 && section < m_headers.size() ? QVariant(m_headers.at(section)) : QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignHCenter | Qt::AlignVCenter);
    return QVariant();
}

void CFriendDataBaseModel::appendRowData(const QStringList& row)
{
    // The new row's position has to be read before the append, because beginInsertRows() must be
    // told it while the row count is still the old one.
    const int n = m_rows.size();
    beginInsertRows(QModelIndex(), n, n);
    m_rows.append(row);
    m_selected.append(false);
    m_marked.append(false);
    // Heights are positional and outlive a clear: a row appended after a
    // clear takes the height stored at its position. Only a position never
    // used before adds one, so refilling the model does not grow the list.
    if (m_heights.size() <= n)
        m_heights.append(m_nRowHeight);
    endInsertRows();
}

void CFriendDataBaseModel::prependRowData(const QStringList& row)
{
    beginInsertRows(QModelIndex(), 0, 0);
    m_rows.prepend(row);
    m_selected.prepend(false);
    m_marked.prepend(false);
    // Always adds a height, unlike appendRowData(), since the stored heights must move down one
    // place together with their rows.
    m_heights.prepend(m_nRowHeight);
    endInsertRows();
}

void CFriendDataBaseModel::removeRowData(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    if (row < m_selected.size())
        m_selected.removeAt(row);
    if (row < m_marked.size())
        m_marked.removeAt(row);
    // The height goes with its row; left in place, it would be applied to the row that moves up
    // into this position.
    if (row < m_heights.size())
        m_heights.removeAt(row);
    endRemoveRows();
}

void CFriendDataBaseModel::clearRowDatas()
{
    // An empty model would otherwise announce the removal of rows 0 to -1, which is not a valid
    // range for beginRemoveRows().
    if (m_rows.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, m_rows.size() - 1);
    m_rows.clear();
    m_selected.clear();
    m_marked.clear();
    endRemoveRows();
}

void CFriendDataBaseModel::setRowDatas(const QList<QStringList>& rows)
{
    // Cleared first so that views see a removal followed by an insertion. An empty list therefore
    // just empties the table.
    clearRowDatas();
    if (rows.isEmpty())
        return;
    beginInsertRows(QModelIndex(), 0, rows.size() - 1);
    m_rows = rows;
    for (int i = 0; i < rows.size(); ++i) {
        m_selected.append(false);
        m_marked.append(false);
        // With three heights left from earlier and five new rows, rows 0 to 2 take the old heights
        // and rows 3 and 4 get m_nRowHeight.
        if (m_heights.size() <= i)
            m_heights.append(m_nRowHeight);
    }
    endInsertRows();
}

void CFriendDataBaseModel::refreshAll()
{
    // Without a row or a column the corner index below would be built from -1 and be invalid.
    if (m_rows.isEmpty() || m_headers.isEmpty())
        return;
    emit dataChanged(index(0, 0), index(m_rows.size() - 1, m_headers.size() - 1), {});
}

QString CFriendDataBaseModel::getAvatarPath(const QModelIndex& index) const
{
    const QString organDefault = QString::fromLatin1(kOrganDefault);
    // Both values are read through the virtual data(), so the subclass decides which cells they
    // come from. A subclass that serves no kind yields 0 and gets the default organisation
    // picture.
    const QString id = data(index, Qt::UserRole + 1).toString();
    const int kind = data(index, Qt::UserRole + 18).toInt();
    IContextService* context = HVPlatform::instance()->getContextService();
    switch (kind) {
    case 7:
    case 8:
    case -3:
    case -2: {
        HVOrganize* organ = context ? context->GetOrg(id) : nullptr;
        const QString avatar = organ
            ? organ->getExtendParam(QStringLiteral("organizeAvatar"), QStringLiteral("business")).toString()
            : QString();
        // A missing context, a subject unknown to the store and an empty avatar all end at the
        // default picture. The path is not checked for an existing file.
        return avatar.isEmpty() ? organDefault : avatar;
    }
    case -7: {
        HVUser* user = context ? context->GetUser(id) : nullptr;
        const QString avatar = user ? user->getAvatar() : QString();
        return avatar.isEmpty() ? QString::fromLatin1(kPersonDefault) : avatar;
    }
    default:
        return organDefault;
    }
}
