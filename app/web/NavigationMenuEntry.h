#pragma once

#include <QString>

// One entry of the navigation popup: the number it reports, its text and its
// picture (possibly none). The first entry of a group is the group's heading.
struct NavigationMenuEntry
{
    int id = 0;
    QString text;
    QString icon;
};
