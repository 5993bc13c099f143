/*
 * Draws a cell's text links over the base painting and stores each link's rectangle in the cell's
 * button list. The texts and margins set in the constructor drive the layout.
 */
#include "CMoreOperationDelegate.h"

#include "CStaffmanageModel.h"

#include <QFontMetrics>
#include <QPainter>

CMoreOperationDelegate::CMoreOperationDelegate(QObject* parent)
    : CStyledItemDelegate(parent)
{
    m_buttonTexts = QStringList { QStringLiteral("发消息") };
    m_nTopMargin = 15;
    // Added to the cell's bottom edge, so a negative value moves it up: a cell 60 high leaves 30
    // for the link.
    m_nBottomMargin = -15;
}

void CMoreOperationDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    paintBase(painter, option, index);
    paintLinks(painter, option, index);
}

void CMoreOperationDelegate::paintLinks(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QWidget* widget = parentWidget();
    if (!widget)
        return;
    QVector<QStyleOptionButton>& buttons = cellButtons(index);
    const int n = buttons.size();
    int visible = n;
    if (dynamic_cast<const CStaffmanageModel*>(index.model()) && index.data(Qt::UserRole + 21).toBool())
        visible = 1; // a boss row offers its first link only
    const QFontMetrics metrics(widget->font());
    const auto widthOf = [&](int j) { return metrics.horizontalAdvance(m_buttonTexts.value(j)) + 10; };
    for (int i = 0; i < n; ++i) {
        if (i >= visible) {
            // An empty rectangle contains no point, so a hidden link keeps no area from an earlier
            // paint.
            buttons[i].rect = QRect(0, 0, 0, 0);
            continue;
        }
        int left = 10;
        for (int j = 0; j < i; ++j)
            left += widthOf(j);
        int right = 10;
        // Hidden links count here as well, so a boss row's first link sits where it does in other
        // rows. With widths 50 and 40, the first link is inset 10 on the left and 50 on the right.
        for (int j = i + 1; j < n; ++j)
            right += widthOf(j);
        buttons[i].rect = option.rect.adjusted(left, m_nTopMargin, -right, m_nBottomMargin);
        buttons[i].text = m_buttonTexts.value(i);
        drawTextLink(painter, buttons[i]);
    }
}
