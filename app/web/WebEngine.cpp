#include "WebEngine.h"

#include "HVConfiger.h"

#include <QByteArray>
#include <QCoreApplication>

namespace {

constexpr auto kChromiumFlags = "QTWEBENGINE_CHROMIUM_FLAGS";
constexpr auto kRemoteDebugging = "QTWEBENGINE_REMOTE_DEBUGGING";
constexpr auto kRemoteDebuggingAddress = "127.0.0.1:8088";
constexpr auto kRendererLimit = "--renderer-process-limit=2";

void appendChromiumFlag(const QByteArray& flag)
{
    QByteArray flags = qgetenv(kChromiumFlags);
    if (flags.split(' ').contains(flag))
        return;
    if (!flags.isEmpty())
        flags += ' ';
    flags += flag;
    qputenv(kChromiumFlags, flags);
}

} // namespace

int initializeCef()
{
    // The engine's GL contexts are shared with Qt's; this must precede the
    // application object.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Certificate checks and the same-origin rule stay the engine's: pages
    // get no switch that turns them off.
    appendChromiumFlag(kRendererLimit);
    return -1;
}

void shutdownCef()
{
    // QtWebEngine ends its helper processes with the application object;
    // nothing has to be released before the platform goes down.
}

void applyEngineSettings()
{
    static bool applied = false;
    if (applied)
        return;
    applied = true;
    if (HVConfiger::instance()->enableDevTools())
        qputenv(kRemoteDebugging, kRemoteDebuggingAddress);
    else
        qunsetenv(kRemoteDebugging);
}
