#pragma once

#include <QSortFilterProxyModel>

// Sorts the rows of a contact table model: checked rows first, then rows
// whose UserRole+21 is 1, then the rest, each group in source order.
class CSortFilterProxyModel : public QSortFilterProxyModel
{
public:
    explicit CSortFilterProxyModel(QObject* parent = nullptr);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
