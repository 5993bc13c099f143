/*
 * Supplies the view with an in-cell line editor: text goes from the model's EditRole into the
 * editor and back again when the edit is committed. Painting stays with the base class, apart from
 * the focus mark.
 */
#include "CLineEditDelegate.h"

#include "CLineEdit.h"

namespace {

constexpr auto kEditorStyle
    = "\tQLineEdit{background:#ffffff;border:1px solid #d3dce6;color:#222222;font:14px;margin:4px 10px 4px 10px;}"
      "\tQLineEdit:focus{background:#ffffff;border:1px solid #20a0ff;color:#222222;font:14px;margin:4px 10px 4px "
      "10px;}";

} // namespace

CLineEditDelegate::CLineEditDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

void CLineEditDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem plain(option);
    // The option is const, so a copy loses the focus flag; the base class then draws no focus
    // rectangle round the current cell.
    plain.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, plain, index);
}

QWidget* CLineEditDelegate::createEditor(
    QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    Q_UNUSED(option)
    Q_UNUSED(index)
    auto* editor = new CLineEdit(parent);
    // The fixed size holds even when the view fits the editor to a larger or smaller cell.
    editor->setFixedSize(168, 38);
    editor->setAutoFillBackground(true);
    editor->setStyleSheet(QString::fromUtf8(kEditorStyle));
    return editor;
}

void CLineEditDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* line = qobject_cast<CLineEdit*>(editor))
        line->setText(index.data(Qt::EditRole).toString());
}

void CLineEditDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* line = qobject_cast<CLineEdit*>(editor);
    // A refused text leaves the model's old value in place; without a validator or input mask
    // every text is acceptable.
    if (!line || !model || !line->hasAcceptableInput())
        return;
    model->setData(index, line->text(), Qt::EditRole);
}
