/*
 * Draws a long text wrapped to the cell's width and fits the row height to it. The last width,
 * text and wrapped result are kept between paints, so wrapping is repeated only when the width or
 * text changes.
 */
#include "CMuchTextDelegate.h"

#include "CYellowpageModel.h"
#include "WidgetHelper.h"

#include <QBrush>
#include <QPainter>
#include <QTableView>

namespace {

QColor foregroundOf(const QModelIndex& index)
{
    // The model may give the colour as a brush or as a colour name, and both are accepted.
    const QVariant value = index.data(Qt::ForegroundRole);
    if (value.userType() == QMetaType::QBrush)
        return value.value<QBrush>().color();
    return QColor(value.toString());
}

} // namespace

CMuchTextDelegate::CMuchTextDelegate(int role, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_nRole(role)
    , m_textOption(Qt::AlignLeft | Qt::AlignTop)
{
    // The text already carries its line breaks when drawn, so the painter must not wrap it a
    // second time.
    m_textOption.setWrapMode(QTextOption::NoWrap);
}

void CMuchTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.column() == 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    auto* view = qobject_cast<QTableView*>(parent());
    if (!qobject_cast<const CYellowpageModel*>(index.model()) || !view)
        return;
    const int width = option.rect.width();
    const QString text = index.data(m_nRole).toString();
    // Wrapped again for a new width and for a new text, which arrives after
    // the table was first shown.
    if (width != m_nLastWidth || text != m_lastText) {
        QString wrapped = text;
        const QSize size = GetWrapTextSize(width, wrapped, view->font(), 16);
        m_wrappedText = wrapped;
        m_nLastWidth = width;
        m_lastText = text;
        // A text 16 high needs 36 and gets the minimum of 40; one 50 high gets 70.
        const int needed = qMax(40, size.height() + 20);
        if (view->rowHeight(index.row()) != needed) {
            view->setRowHeight(index.row(), needed);
            // The new height brings another paint, which finds the stored width and text unchanged
            // and goes straight to drawing.
            return;
        }
    }
    painter->save();
    painter->setPen(foregroundOf(index));
    painter->drawText(QRectF(option.rect), m_wrappedText, m_textOption);
    painter->restore();
}
