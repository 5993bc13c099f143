/*
 * Paints a car-series row and settles the layout from inside paint. The row height is fitted to
 * the note first, then the view height to the sum of its rows. Where a size is wrong, paint
 * corrects it and returns, leaving the rest to a later paint with the new geometry.
 */
#include "CCarSeriesDelegate.h"

#include "CTableView.h"
#include "CellImage.h"
#include "WidgetHelper.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

namespace {

constexpr int kHeader = 50;

void drawLine(QPainter* painter, int left, int right, int y)
{
    painter->save();
    painter->setPen(QColor(QStringLiteral("#d3dce6")));
    painter->drawLine(left, y, right, y);
    painter->restore();
}

} // namespace

CCarSeriesDelegate::CCarSeriesDelegate(QObject* parent)
    : CStyledItemDelegate(parent)
{
}

void CCarSeriesDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    paintBase(painter, option, index);
    // Row and view heights are changed below, which needs the concrete table type; under another
    // parent only the base part is drawn.
    auto* view = qobject_cast<CTableView*>(parentWidget());
    if (!friendModel(index) || !view)
        return;
    const QRect cell = option.rect;
    const int row = index.row();
    QStyleOptionButton& button = cellButtons(index)[0];
    // In a cell 400 pixels wide starting at x 0, the button spans 320 to 380 and the title 10 to
    // 310.
    button.rect = QRect(cell.width() - 80, cell.top(), 60, kHeader);
    const QRect title(cell.left() + 10, cell.top(), cell.width() - 100, kHeader);

    QString note = index.data(Qt::UserRole + 4).toString();
    if (!note.isEmpty()) {
        const QSize wrapped = GetWrapTextSize(cell.width() - 20, note, view->font(), 16);
        // The 62 is the 50-pixel header plus 6 pixels above and below the note, so a note 40 high
        // needs a row of 102.
        const int needed = wrapped.height() + 62;
        // The comparison lets painting go on once the height fits; without it each paint would end
        // here.
        if (view->getRowHeight(row) != needed) {
            view->setRowHeight(row, needed);
            return;
        }
        painter->save();
        painter->setPen(Qt::NoPen);
        painter->setBrush(colorOf(index, Qt::UserRole + 28));
        // For that 102-pixel row the fill covers y 50 to 100 and leaves y 101 to the bottom line.
        painter->drawRect(cell.left() + 1, cell.top() + kHeader, cell.width(), wrapped.height() + 11);
        painter->setPen(colorOf(index, Qt::UserRole + 6));
        painter->drawText(QRect(cell.left() + 10, cell.top() + 56, cell.width() - 20, wrapped.height()),
            Qt::AlignLeft | Qt::AlignVCenter, note);
        painter->restore();
        drawLine(painter, cell.left(), cell.left() + cell.width(), cell.top() + cell.height() - 1);
    } else if (view->getRowHeight(row) != kHeader) {
        view->setRowHeight(row, kHeader);
        return;
    }

    // The table shows every row without scrolling: it is as high as its rows.
    int total = 0;
    for (int r = 0; r < index.model()->rowCount(); ++r)
        total += view->getRowHeight(r);
    // This row's own height is settled by now. Another row may still change the sum in its own
    // paint, and the view is then resized again.
    if (view->height() != total) {
        view->setFixedHeight(total);
        return;
    }

    DrawRoundedAvatar(
        painter, QPoint(title.left(), title.top() + 10), LoadCellImage(index.data(Qt::UserRole + 2).toString(), view));
    const QFontMetrics metrics(view->font());
    painter->save();
    painter->setPen(colorOf(index, Qt::UserRole + 5));
    painter->drawText(QRect(title.left() + 40, title.top(), title.width() - 30, kHeader),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        metrics.elidedText(index.data(Qt::UserRole + 3).toString(), Qt::ElideRight, title.width() - 30));
    // The flag switches icon, text and colour together: roles 23 and 24 when expanded, 25 and 26
    // otherwise.
    const bool expanded = index.data(Qt::UserRole + 8).toBool();
    const QRect r = button.rect;
    painter->drawPixmap(r.left(), r.top() + (r.height() - 16) / 2,
        QPixmap(expanded ? QStringLiteral(":/Resources/mine/subitem.png")
                         : QStringLiteral(":/Resources/mine/additem.png")));
    painter->setPen(colorOf(index, expanded ? Qt::UserRole + 24 : Qt::UserRole + 26));
    painter->drawText(QRect(r.left() + 21, r.top(), r.width() - 21, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
        index.data(expanded ? Qt::UserRole + 23 : Qt::UserRole + 25).toString());
    painter->restore();
    drawLine(painter, cell.left(), cell.left() + cell.width(), cell.top() + kHeader - 1);
}
