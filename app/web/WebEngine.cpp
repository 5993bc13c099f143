#include "WebEngine.h"

#include <QCoreApplication>

int initializeCef()
{
    // The engine's GL contexts are shared with Qt's; this must precede the
    // application object.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return -1;
}

void shutdownCef()
{
    // QtWebEngine ends its helper processes with the application object;
    // nothing has to be released before the platform goes down.
}
