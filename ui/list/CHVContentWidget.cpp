/*
 * Links a row widget to its item and the item's list.
 */
#include "CHVContentWidget.h"

#include "CHVList.h"
#include "CHVListItem.h"

CHVContentWidget::CHVContentWidget(QWidget* parent)
    : QWidget(parent)
{
}

void CHVContentWidget::setStick(bool)
{
}

void CHVContentWidget::updateContent()
{
    QWidget::update();
}

void CHVContentWidget::setListItem(CHVListItem* item)
{
    m_item = item;
    // Null clears only the item; the last list stays in m_list.
    if (item) {
        if (auto* list = qobject_cast<CHVList*>(item->listWidget()))
            m_list = list;
    }
}
