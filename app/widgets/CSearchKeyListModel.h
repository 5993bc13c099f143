/*
 * Declares a flat model that is filled through its own row methods, while views read it through
 * the QAbstractListModel interface.
 */
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QStringList>
#include <QVariant>

// A list of texts with a user value per row, for search pop-up lists.
class CSearchKeyListModel : public QAbstractListModel
{
public:
    explicit CSearchKeyListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    void appendRow(const QString& text, const QVariant& value = QVariant());
    void appendRows(const QStringList& texts);
    // These row methods hide the base class methods of the same names and do not override them; a
    // call through a QAbstractItemModel pointer does not reach them.
    void insertRow(int row, const QString& text, const QVariant& value = QVariant());
    void insertRows(int row, const QStringList& texts);
    void removeRow(int row);

private:
    // Entry i of m_texts belongs to entry i of m_values.
    QStringList m_texts;
    QList<QVariant> m_values;
};
