#include "CSystemInfoRichTextDelegate.h"

#include "CFriendDataBaseModel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QSortFilterProxyModel>

CSystemInfoRichTextDelegate::CSystemInfoRichTextDelegate(QObject* parent)
    : CStyledItemDelegate(parent)
{
}

void CSystemInfoRichTextDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    paintBase(painter, option, index);
    QWidget* widget = parentWidget();
    if (!widget)
        return;
    bool friendRows = friendModel(index) != nullptr;
    if (const auto* proxy = qobject_cast<const QSortFilterProxyModel*>(index.model()))
        friendRows = qobject_cast<CFriendDataBaseModel*>(proxy->sourceModel()) != nullptr;
    if (!friendRows)
        return;
    const QFontMetrics metrics(widget->font());
    const int m = (50 - metrics.height()) / 2;
    const QRect area = option.rect.adjusted(5, m - 2, -5, 2 - m);
    // Plain text: notices come from the server.
    const QString text = index.data(Qt::UserRole + 3).toString() + index.data(Qt::UserRole + 4).toString();
    painter->save();
    painter->setFont(widget->font());
    painter->setPen(colorOf(index, Qt::UserRole + 5));
    painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        metrics.elidedText(text, Qt::ElideRight, area.width()));
    painter->restore();
    cellButtons(index)[0].rect = option.rect.adjusted(0, 0, -1000, -1000);
}
