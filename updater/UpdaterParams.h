#pragma once

#include <QString>

// The values the updater takes from its command line.
struct UpdaterParams
{
    QString appPath; // the program started again at the end
    QString appName; // the application's display name
    QString url;     // the package's download address
    QString title;   // the line under the logo
};
