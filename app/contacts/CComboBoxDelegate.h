#pragma once

#include <QStyledItemDelegate>

// Edits a cell's province, city and district (UserRole+10 to +12) in three
// combo boxes.
class CComboBoxDelegate : public QStyledItemDelegate
{
public:
    explicit CComboBoxDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // A box left on its placeholder entry commits an empty text.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};
