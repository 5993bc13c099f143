#include "HVNewsBrowser.h"

#include <atomic>

namespace {
std::atomic<qint64> g_lastNewsTime { 0 };
}

HVNewsBrowser::HVNewsBrowser(QWidget* parent)
    : HVBrowserFrame(parent)
{
    loadUrl(
        buildPageUrl(QStringLiteral("/news/view/index"), QStringLiteral("/static/jzt/dist/news.html#/news/view/index")),
        false);
}

void HVNewsBrowser::reloadNews()
{
    runScriptNow(QStringLiteral("window.jsBundle.newsReload(1);"));
}

qint64 HVNewsBrowser::lastNewsTime()
{
    return g_lastNewsTime.load();
}

void HVNewsBrowser::handleJsCommand(const QString& type, const QVariantMap& params)
{
    if (type == QLatin1String("updateNewsTime"))
        g_lastNewsTime.store(params.value(QStringLiteral("updateTime")).toLongLong());
}
