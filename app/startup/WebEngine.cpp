#include "WebEngine.h"

#include "HVConfiger.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QScreen>
#include <QSurfaceFormat>
#include <QThread>
#include <QtGui/private/qopenglcontext_p.h>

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

// Adds a feature to the engine's --enable-features list, keeping the ones
// given already (a second switch would replace the first).
void enableChromiumFeature(const QByteArray& feature)
{
    constexpr auto kSwitch = "--enable-features=";
    QList<QByteArray> flags = qgetenv(kChromiumFlags).split(' ');
    flags.removeAll(QByteArray());
    for (QByteArray& flag : flags) {
        if (!flag.startsWith(kSwitch))
            continue;
        if (flag.mid(int(qstrlen(kSwitch))).split(',').contains(feature))
            return;
        flag += ',' + feature;
        qputenv(kChromiumFlags, flags.join(' '));
        return;
    }
    flags << kSwitch + feature;
    qputenv(kChromiumFlags, flags.join(' '));
}

// Qt's global share context while it is ours: set before the application
// object, created when the engine is about to start, deleted with the
// application object (before the platform goes) as Qt deletes its own.
QOpenGLContext* g_shareContext = nullptr;
bool g_shareContextTried = false;

void deleteShareContext()
{
    if (qt_gl_global_share_context() == g_shareContext)
        qt_gl_set_global_share_context(nullptr);
    delete g_shareContext;
    g_shareContext = nullptr;
    g_shareContextTried = false;
}

// Both the application object (for Qt::AA_ShareOpenGLContexts) and the
// engine's start-up routine create and make a share context unless one is
// set: loading the GL driver then costs a good part of the start.
void installShareContext()
{
    if (QCoreApplication::instance() || qt_gl_global_share_context())
        return;
    g_shareContext = new QOpenGLContext;
    qt_gl_set_global_share_context(g_shareContext);
    qAddPostRoutine(deleteShareContext);
}

} // namespace

int initializeCef()
{
    // The engine's GL contexts are shared with Qt's; this must precede the
    // application object.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    installShareContext();
    // Certificate checks and the same-origin rule stay the engine's: pages
    // get no switch that turns them off.
    appendChromiumFlag(kRendererLimit);
    return -1;
}

void createEngineShareContext()
{
    if (!g_shareContext || g_shareContextTried || qt_gl_global_share_context() != g_shareContext)
        return;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())
        || QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    g_shareContextTried = true;
    // As Qt makes its own: the default format, on the primary screen. When
    // this fails the engine draws without the GPU, as it would have then.
    g_shareContext->setScreen(screen);
    g_shareContext->setFormat(QSurfaceFormat::defaultFormat());
    if (!g_shareContext->create())
        qWarning("web engine: no OpenGL share context, pages draw without the GPU");
}

void prepareEngineStart()
{
    // Page addresses carry the access token: whatever policy a page, a link
    // or a frame asks for, and however a request is redirected, another
    // origin learns at most the origin it came from (Referer header and
    // document.referrer alike).
    enableChromiumFeature("CapReferrerToOriginOnCrossOrigin");
    createEngineShareContext();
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
