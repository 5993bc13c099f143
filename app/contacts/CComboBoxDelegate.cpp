/*
 * Edits three texts of one cell through a frame of three combo boxes. Box i belongs to role
 * kProvinceRole + i both when setEditorData fills the boxes and when setModelData writes them
 * back, so the order in boxesOf ties the two together. Entry 0 of each box stands for an empty
 * text in the model.
 */
#include "CComboBoxDelegate.h"

#include "CComboBoxFrame.h"

namespace {

constexpr int kProvinceRole = Qt::UserRole + 10;

QList<CComboBoxFrame::Combo*> boxesOf(CComboBoxFrame* frame)
{
    return { frame->first(), frame->second(), frame->third() };
}

} // namespace

CComboBoxDelegate::CComboBoxDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

void CComboBoxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The option is const, so a copy drops the focus state; the current cell is then painted
    // without a focus rectangle.
    QStyleOptionViewItem plain(option);
    plain.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, plain, index);
}

QWidget* CComboBoxDelegate::createEditor(
    QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    Q_UNUSED(option)
    Q_UNUSED(index)
    auto* frame = new CComboBoxFrame(parent);
    frame->first()->addItems({ QStringLiteral("省"), QStringLiteral("湖北省") });
    frame->second()->addItems({ QStringLiteral("市"), QStringLiteral("武汉市") });
    frame->third()->addItems({ QStringLiteral("区/县"), QStringLiteral("洪山区"), QStringLiteral("东西湖区") });
    return frame;
}

void CComboBoxDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* frame = qobject_cast<CComboBoxFrame*>(editor);
    if (!frame)
        return;
    const QList<CComboBoxFrame::Combo*> boxes = boxesOf(frame);
    for (int i = 0; i < boxes.size(); ++i) {
        // An empty or unlisted text gives -1, which qMax raises to 0, so the box shows its
        // placeholder.
        const int found = boxes.at(i)->findText(
            index.data(kProvinceRole + i).toString(), Qt::MatchExactly | Qt::MatchCaseSensitive);
        boxes.at(i)->setCurrentIndex(qMax(0, found));
    }
}

void CComboBoxDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* frame = qobject_cast<CComboBoxFrame*>(editor);
    if (!frame || !model)
        return;
    const QList<CComboBoxFrame::Combo*> boxes = boxesOf(frame);
    for (int i = 0; i < boxes.size(); ++i) {
        // Entry 0 is the box's placeholder ("省", "市", "区/县"), not a place.
        const QString text = boxes.at(i)->currentIndex() > 0 ? boxes.at(i)->currentText() : QString();
        // One commit makes three separate setData calls, so the model must accept each role by
        // itself.
        model->setData(index, text, kProvinceRole + i);
    }
}
