/*
 * Keeps the data of one row and settles two things for its list: which widget shows the row and
 * which of two rows stands first. A row whose widget is made on demand asks its CHVList for it,
 * another row asks the view through itemWidget(). getWidget() may make the widget, while update()
 * goes through attachedWidget() and so refreshes only what is already there.
 */
#include "CHVListItem.h"

#include "CHVContentWidget.h"
#include "CHVList.h"

#include <QListWidget>

CHVListItem::CHVListItem(QListWidget* view)
    : QListWidgetItem(view, RowType)
{
}

CHVListItem::CHVListItem(const CHVListItem& other) = default;

CHVListItem& CHVListItem::operator=(const CHVListItem& other)
{
    // The base assignment leaves type() and the owning list alone, and the on-demand flag is left
    // out here too: the target keeps its place in its own list and its way of getting a widget.
    QListWidgetItem::operator=(other);
    m_stick = other.m_stick;
    m_recency = other.m_recency;
    m_activity = other.m_activity;
    m_view = other.m_view;
    m_sessionId = other.m_sessionId;
    m_userData = other.m_userData;
    return *this;
}

CHVListItem::~CHVListItem() = default;

void CHVListItem::setItemType(int type)
{
    setData(ItemTypeRole, type);
}

int CHVListItem::getItemType() const
{
    return data(ItemTypeRole).toInt();
}

CHVContentWidget* CHVListItem::getWidget() const
{
    // An on-demand row outside a CHVList falls through to attachedWidget(), which yields null for
    // a row in no list.
    if (m_widgetOnDemand) {
        if (auto* list = qobject_cast<CHVList*>(listWidget()))
            return list->rowWidget(const_cast<CHVListItem*>(this));
    }
    return attachedWidget();
}

CHVContentWidget* CHVListItem::attachedWidget() const
{
    QListWidget* list = listWidget();
    if (!list)
        return nullptr;
    if (m_widgetOnDemand) {
        if (auto* own = qobject_cast<CHVList*>(list))
            return own->attachedRowWidget(this);
    }
    return dynamic_cast<CHVContentWidget*>(list->itemWidget(const_cast<CHVListItem*>(this)));
}

void CHVListItem::update()
{
    if (CHVContentWidget* widget = attachedWidget())
        widget->updateContent();
}

bool CHVListItem::operator<(const QListWidgetItem& other) const
{
    const auto* rhs = from(&other);
    if (!rhs)
        return QListWidgetItem::operator<(other);
    // Stuck rows come before unstuck ones, whatever their recency: stick ranks 10, 0 and 1 sort as
    // 1, 10, 0. Recency decides only between two unstuck rows.
    const int a = m_stick;
    const int b = rhs->m_stick;
    if (a == 0 && b == 0)
        return m_recency < rhs->m_recency;
    if (a == 0)
        return false;
    if (b == 0)
        return true;
    return a < b;
}
