/*
 * Arranges layout items in rows that wrap at the available width. One routine, placeItems, does
 * both jobs: heightForWidth runs it as a dry run to learn the height, and setGeometry runs it to
 * move the items, so measured and real rows follow the same rules. The layout owns the items in
 * m_items until takeAt hands one out.
 */
#include "FlowLayout.h"

#include <QWidget>

#include <algorithm>

FlowLayout::FlowLayout(QWidget* parent, int margin, int hGap, int vGap)
    : QLayout(parent)
    , m_hGap(hGap)
    , m_vGap(vGap)
{
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::FlowLayout(int margin, int hGap, int vGap)
    : m_hGap(hGap)
    , m_vGap(vGap)
{
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::~FlowLayout()
{
    // QLayout does not delete the items of a subclass. takeAt returns null once the list is empty,
    // which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

int FlowLayout::count() const
{
    return m_items.size();
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    // No direction is claimed, so the layout does not ask for more room than its hint.
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return placeItems(QRect(0, 0, width, 0), true);
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    placeItems(rect, false);
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

QSize FlowLayout::minimumSize() const
{
    // The largest single item plus margins is enough, because everything else can wrap to further
    // rows.
    QSize size;
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

int FlowLayout::horizontalGap() const
{
    // A negative gap means not set and falls back to the parent's spacing. That may be -1 too, in
    // which case placeItems asks the style for each item.
    return m_hGap >= 0 ? m_hGap : parentSpacing(QStyle::PM_LayoutHorizontalSpacing);
}

int FlowLayout::verticalGap() const
{
    return m_vGap >= 0 ? m_vGap : parentSpacing(QStyle::PM_LayoutVerticalSpacing);
}

int FlowLayout::parentSpacing(QStyle::PixelMetric pm) const
{
    QObject* owner = parent();
    if (!owner)
        return -1;
    if (owner->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(owner);
        return widget->style()->pixelMetric(pm, nullptr, widget);
    }
    // A layout's parent is either a widget or another layout, so the cast holds here.
    return static_cast<QLayout*>(owner)->spacing();
}

int FlowLayout::placeItems(const QRect& rect, bool measureOnly) const
{
    const QMargins margins = contentsMargins();
    const QRect area = rect.adjusted(margins.left(), margins.top(), -margins.right(), -margins.bottom());
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;

    for (QLayoutItem* item : m_items) {
        int gapX = horizontalGap();
        int gapY = verticalGap();
        // Without gaps of its own the layout asks the item's style; an item
        // without a widget (a spacer) gets no gap.
        QWidget* widget = item->widget();
        if (gapX == -1)
            gapX = widget
                ? widget->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Horizontal)
                : 0;
        if (gapY == -1)
            gapY = widget
                ? widget->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Vertical)
                : 0;

        const QSize hint = item->sizeHint();
        int next = x + hint.width() + gapX;
        // The trailing gap does not count, and right() is x + width - 1, hence the + 1. In an area
        // 100 wide with items of 40 and a gap of 10, the second ends at 90 and stays; the third
        // would end at 140 and wraps. The rowHeight test keeps an item wider than the area from
        // wrapping off a row that is still empty.
        if (next - gapX > area.right() + 1 && rowHeight > 0) {
            x = area.x();
            y = y + rowHeight + gapY;
            next = x + hint.width() + gapX;
            rowHeight = 0;
        }
        if (!measureOnly)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x = next;
        rowHeight = std::max(rowHeight, hint.height());
    }
    // y already includes the top margin, so only the bottom one is added. With margins of 5 and
    // one row of 20 the result is 5 + 20 + 5 = 30; without items it is just the two margins.
    return y + rowHeight - rect.y() + margins.bottom();
}
