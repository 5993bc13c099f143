#pragma once

#include <QAbstractTableModel>
#include <QBrush>
#include <QFont>
#include <QList>
#include <QStringList>

// Base of the program's contact table models. Each row is a list of texts (its
// cells) with two marks and a height; subclasses map cells onto the item roles
// their delegates read. Cell reads beyond a short row give an invalid value and
// writes to such a cell are refused, so a caller's short row never crashes.
class CFriendDataBaseModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit CFriendDataBaseModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void appendRowData(const QStringList& row);
    void prependRowData(const QStringList& row);
    void removeRowData(int row);
    void clearRowDatas();
    void setRowDatas(const QList<QStringList>& rows);
    void refreshAll();

    // The avatar picture of the row's subject: its id under UserRole+1, its
    // kind under UserRole+18, as the subclass serves them.
    QString getAvatarPath(const QModelIndex& index) const;

    // The font of every cell and header.
    static QFont cellFont();

protected:
    // A valid index of this model on an existing row and column.
    bool isOwnIndex(const QModelIndex& index) const;
    // Cell k of a row; invalid when the row holds fewer cells.
    QVariant cell(int row, int k) const;
    QString cellText(int row, int k) const;
    bool hasCell(int row, int k) const;
    // Replaces cell k of the index's row and announces the row; false when
    // the row has no such cell.
    bool setCell(const QModelIndex& index, int k, const QString& text);
    // dataChanged over column 1 (the check column) of every row.
    void announceCheckColumn();
    // Single choice that can be undone: a checked row is cleared, otherwise
    // it becomes the only checked row. Announces the check column.
    void checkOnlyRow(int row);

    // Cells of a subject row (a person, an organisation, a group) that the
    // avatar delegates read.
    struct SubjectCells
    {
        int id;
        int avatar;
        int name;
    };
    // A subject row's id (UserRole+1), avatar (UserRole+2) and name
    // (UserRole+3) from its cells and its dark text colour (UserRole+5); any
    // other role as this base serves it.
    QVariant subjectCellData(const QModelIndex& index, int role, SubjectCells cells) const;
    // The same and the model's item type (UserRole+18).
    QVariant subjectData(const QModelIndex& index, int role, SubjectCells cells) const;
    // Pickers with group heading rows: a row's kind (cell 0, "0" for a
    // heading) under UserRole+13 and a heading's title (cell titleCell) under
    // UserRole+31; invalid for other roles and for other rows' titles.
    QVariant headingRowData(int row, int role, int titleCell) const;
    // A numbered list (the delete icon in column 0, the row's number in
    // column 1, its cells from column 2 on): texts, alignment and dark text;
    // invalid for other roles.
    QVariant numberedListData(int row, int column, int role) const;
    // The phone column of a person table: the phone (cell 2) centred in dark
    // text; other columns show nothing under these roles.
    QVariant phoneColumnData(int row, bool phoneColumn, int role) const;

    static QVariant brushOf(const char* colorName);
    static constexpr int kCentred = Qt::AlignHCenter | Qt::AlignVCenter;
    static constexpr int kLeft = Qt::AlignLeft | Qt::AlignVCenter;

    int m_nItemType = 7;
    int m_nRowHeight = 50;
    QStringList m_headers;
    QList<QStringList> m_rows;
    QList<bool> m_selected;
    QList<bool> m_marked;
    QList<int> m_heights;
};
