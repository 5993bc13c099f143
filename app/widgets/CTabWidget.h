#pragma once

#include <QFrame>
#include <QTabBar>

class CStyleSheetStackedWidget;

// A tab bar over a page stack in one frame. The bar has one look while it holds
// a single tab and another while it holds several.
class CTabWidget : public QFrame
{
    Q_OBJECT

public:
    explicit CTabWidget(QWidget* parent = nullptr);

    int addTab(QWidget* page, const QString& label);
    void removeTab(int index);
    void removeTab(QWidget* page);
    void clear();

    int count() const;
    int currentIndex() const;
    QWidget* currentWidget() const;
    int indexOf(QWidget* page) const;

    // Shows the page of an index in the stack only; the bar keeps its tab.
    void setCurrentPage(int index);
    void setCurrentIndex(int index);
    void setCurrentWidget(QWidget* page);
    void setTabButton(int index, QTabBar::ButtonPosition position, QWidget* widget);

    QTabBar* tabBar() const { return m_tabBar; }
    CStyleSheetStackedWidget* stack() const { return m_stack; }

public slots:
    void on_tabIndexChange(int index);

private:
    void updateTabBarStyle();

    QTabBar* m_tabBar = nullptr;
    CStyleSheetStackedWidget* m_stack = nullptr;
};
