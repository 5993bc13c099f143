/*
 * Pairs a tab bar with a page stack by index: tab i belongs to page i. A tab change travels one
 * way, from the bar's currentChanged through on_tabIndexChange to the stack. Methods that add or
 * remove must therefore treat both alike, and they finish by choosing the bar's style for the new
 * tab count.
 */
#include "CTabWidget.h"

#include "CStyleSheetStackedWidget.h"
#include "WidgetStyles.h"

#include <QGroupBox>
#include <QVBoxLayout>

CTabWidget::CTabWidget(QWidget* parent)
    : QFrame(parent)
{
    setStyleSheet(QStringLiteral(".CTabWidget{background-color:#f9fafc;border-bottom:0px;border-top:0px;"
                                 "border-left:1px solid #d3dce6;border-right:0px;}"));

    auto* band = new QGroupBox(this);
    band->setFixedHeight(40);
    band->setStyleSheet(QStringLiteral(".QGroupBox{background-color:#f7f7f7;border:0px;}"));
    auto* bandLayout = new QVBoxLayout(band);
    bandLayout->setContentsMargins(0, 0, 0, 0);
    // The stretch pushes the bar down to the lower edge of the 40 pixel band.
    bandLayout->addStretch();
    m_tabBar = new QTabBar(band);
    bandLayout->addWidget(m_tabBar);

    m_stack = new CStyleSheetStackedWidget(this);
    // A type rule: the stack is a subclass, which a ".QStackedWidget" rule would miss.
    m_stack->setStyleSheet(QStringLiteral("QStackedWidget{background-color:transparent;border:0px;}"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(band);
    layout->addWidget(m_stack);
    layout->setStretch(0, 0);
    layout->setStretch(1, 1);

    connect(m_tabBar, &QTabBar::currentChanged, this, &CTabWidget::on_tabIndexChange);
    updateTabBarStyle();
}

int CTabWidget::addTab(QWidget* page, const QString& label)
{
    // The page goes in first: adding the first tab makes it current and emits currentChanged at
    // once, and the stack must already hold the page for that index.
    m_stack->addWidget(page);
    const int index = m_tabBar->addTab(label);
    updateTabBarStyle();
    return index;
}

void CTabWidget::removeTab(int index)
{
    if (index < 0 || index >= m_tabBar->count())
        return;
    QWidget* page = m_stack->widget(index);
    m_tabBar->removeTab(index);
    // The page is only taken out and hidden, not deleted; it remains a child of the stack until it
    // is given another parent.
    if (page)
        m_stack->removeWidget(page);
    updateTabBarStyle();
}

void CTabWidget::removeTab(QWidget* page)
{
    // An unknown page gives -1, which the range check of the other overload refuses.
    removeTab(m_stack->indexOf(page));
}

void CTabWidget::clear()
{
    // Removing from the end leaves the indexes of the remaining tabs unchanged.
    while (m_tabBar->count() > 0)
        m_tabBar->removeTab(m_tabBar->count() - 1);
    while (m_stack->count() > 0)
        m_stack->removeWidget(m_stack->widget(m_stack->count() - 1));
    updateTabBarStyle();
}

int CTabWidget::count() const
{
    return m_tabBar->count();
}

int CTabWidget::currentIndex() const
{
    return m_tabBar->currentIndex();
}

QWidget* CTabWidget::currentWidget() const
{
    return m_stack->currentWidget();
}

int CTabWidget::indexOf(QWidget* page) const
{
    return m_stack->indexOf(page);
}

void CTabWidget::setCurrentPage(int index)
{
    // Bypasses the bar, so currentIndex() keeps reporting the bar's tab while currentWidget()
    // reports this page.
    m_stack->setCurrentIndex(index);
}

void CTabWidget::setCurrentIndex(int index)
{
    // The stack follows through currentChanged, which the bar emits only when its index really
    // changes.
    m_tabBar->setCurrentIndex(index);
}

void CTabWidget::setCurrentWidget(QWidget* page)
{
    const int index = m_stack->indexOf(page);
    if (index >= 0)
        m_tabBar->setCurrentIndex(index);
}

void CTabWidget::setTabButton(int index, QTabBar::ButtonPosition position, QWidget* widget)
{
    m_tabBar->setTabButton(index, position, widget);
}

void CTabWidget::on_tabIndexChange(int index)
{
    m_stack->setCurrentIndex(index);
}

void CTabWidget::updateTabBarStyle()
{
    // Two or more tabs take the multi look, one or none the single look, so this must run after
    // each change of the count.
    m_tabBar->setStyleSheet(QString::fromLatin1(m_tabBar->count() >= 2 ? qss_tabbar_multi : qss_tabbar_single));
}
