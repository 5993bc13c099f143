#pragma once

#include <QAbstractTableModel>
#include <QFont>
#include <QList>
#include <QStringList>

// A table model over rows of strings with one flag per row (role 474).
class CHVAbstractTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int FlagRole = 474;

    explicit CHVAbstractTableModel(const QFont& font, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void InsertItem(const QStringList& row);
    void InsertItemfront(const QStringList& row);
    void InsertItems(const QList<QStringList>& rows);
    void DelItem(int row);
    void DelItems();
    void UpdateItems();

protected:
    QStringList m_headers;
    QList<QStringList> m_rows;
    QList<bool> m_flags;
    QFont m_font;
};
