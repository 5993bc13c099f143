#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <initializer_list>

// A yellow page as a fixed table: labels in column 0, values (one list of
// texts) in column 1 or under roles that the yellow-page delegates read.
class CYellowpageModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    CYellowpageModel(int rows, int columns, QObject* parent = nullptr);

    // The fixed shape for the table itself; cells have no children.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // The font of every cell.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void setValues(const QStringList& values);

protected:
    bool isOwnIndex(const QModelIndex& index) const;
    // Value i; invalid when the list holds no entry i.
    QVariant value(int i) const;
    // Value i split at ";" without empty parts; invalid when there is none.
    QVariant splitValue(int i) const;
    // Column 0 shows the row's label; column 1 shows value "row" on the rows
    // listed, once the list holds at least two values; nothing elsewhere.
    QVariant labelOrValue(
        const QModelIndex& index, const QStringList& labels, std::initializer_list<int> valueRows) const;
    // Label and value alignment and colour of the two columns.
    static QVariant labelOrValueLook(const QModelIndex& index, int role, bool valueColumn);

    int m_nRowCount;
    int m_nColumnCount;
    QStringList m_values;
};
