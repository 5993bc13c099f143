#pragma once

#include <QStyledItemDelegate>

// Edits a cell's EditRole text in the program's line edit.
class CLineEditDelegate : public QStyledItemDelegate
{
public:
    explicit CLineEditDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // Commits only text the editor accepts (its validator, when it has one).
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};
