#pragma once

#include <QList>
#include <QTabBar>
#include <QTabWidget>

// A tab widget that draws nothing itself, for use inside the program's forms.
class CStyleSheetTabWidget : public QTabWidget
{
public:
    explicit CStyleSheetTabWidget(QWidget* parent = nullptr);
    ~CStyleSheetTabWidget() override;

    void removeTabAt(int index);
    void removeTabOf(QWidget* page);
    void setTabButton(int index, QTabBar::ButtonPosition position, QWidget* widget);

    // Objects that live as long as the tab widget, deleted with it.
    void keepOwned(QObject* object);

private:
    QList<QObject*> m_owned;
};
