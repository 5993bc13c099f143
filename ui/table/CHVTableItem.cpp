/*
 * Forwards update() to the linked widget, if there is one. A copied cell shares the same widget
 * pointer and session text.
 */
#include "CHVTableItem.h"

#include "CHVTableContentWidget.h"

CHVTableItem::CHVTableItem() = default;

CHVTableItem::CHVTableItem(const CHVTableItem& other) = default;

CHVTableItem& CHVTableItem::operator=(const CHVTableItem& other)
{
    QTableWidgetItem::operator=(other);
    m_widget = other.m_widget;
    m_sessionId = other.m_sessionId;
    return *this;
}

CHVTableItem::~CHVTableItem() = default;

void CHVTableItem::update()
{
    if (m_widget)
        m_widget->update();
}
