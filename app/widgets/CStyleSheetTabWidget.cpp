/*
 * Extends a tab widget with removal by page and with objects that it deletes in its destructor.
 */
#include "CStyleSheetTabWidget.h"

CStyleSheetTabWidget::CStyleSheetTabWidget(QWidget* parent)
    : QTabWidget(parent)
{
    setStyleSheet(QStringLiteral("CStyleSheetTabWidget{border:0px; background:transparent;}"));
}

CStyleSheetTabWidget::~CStyleSheetTabWidget()
{
    // Runs before the base destructor deletes the children, so a kept object that is also a child
    // leaves its parent first and is not deleted twice.
    for (QObject* object : qAsConst(m_owned))
        delete object;
    m_owned.clear();
}

void CStyleSheetTabWidget::removeTabAt(int index)
{
    removeTab(index);
}

void CStyleSheetTabWidget::removeTabOf(QWidget* page)
{
    const int index = indexOf(page);
    if (index >= 0)
        removeTab(index);
}

void CStyleSheetTabWidget::setTabButton(int index, QTabBar::ButtonPosition position, QWidget* widget)
{
    tabBar()->setTabButton(index, position, widget);
}

void CStyleSheetTabWidget::keepOwned(QObject* object)
{
    // The check against duplicates prevents a double delete.
    if (object && !m_owned.contains(object))
        m_owned.append(object);
}
