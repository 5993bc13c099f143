#pragma once

#include "NavigationMenuEntry.h"

#include <QFrame>
#include <QList>

class QButtonGroup;
class QVBoxLayout;

// A narrow popup headed "应用" listing entries in groups; a click on an
// entry reports its number.
class CTKSWebNavigationMenu : public QFrame
{
    Q_OBJECT

public:
    explicit CTKSWebNavigationMenu(QWidget* parent = nullptr);

    // Replaces the list; the records are read, not kept.
    void setMenus(const QList<QList<NavigationMenuEntry*>>& groups);

signals:
    void sg_menuchange(int imenutype);

public slots:
    void on_menuchange(int imenutype);

private:
    // The group's height in pixels (0 for an empty group).
    int addGroup(const QList<NavigationMenuEntry*>& group);

    QButtonGroup* m_buttons = nullptr;
    QVBoxLayout* m_list = nullptr;
};
