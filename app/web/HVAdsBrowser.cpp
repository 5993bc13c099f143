/*
 * Loads the advertisement page on construction and turns its "ads" command into the answer that
 * waitForAds blocks on through a local event loop.
 */
#include "HVAdsBrowser.h"

#include <QEventLoop>
#include <QTimer>

namespace {
constexpr int kAdsWaitMs = 15000;
}

HVAdsBrowser::HVAdsBrowser(QWidget* parent)
    : HVBrowserFrame(parent)
{
    loadUrl(buildPageUrl(
                QStringLiteral("/tools/common/index"), QStringLiteral("/static/jzt/dist/unl.html#/tools/common/index"))
            + QStringLiteral("&isDialog=1"),
        false);
}

bool HVAdsBrowser::waitForAds()
{
    // An answer that came before the call skips the loop. After a timeout m_replied stays false,
    // so a later call waits again.
    if (!m_replied) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(this, &HVAdsBrowser::loadFinished, &loop, &QEventLoop::quit);
        timer.start(kAdsWaitMs);
        loop.exec();
    }
    return m_hasAds;
}

void HVAdsBrowser::handleJsCommand(const QString& type, const QVariantMap& params)
{
    if (type != QLatin1String("ads"))
        return;
    m_replied = true;
    if (params.value(QStringLiteral("amount")).toInt() > 0)
        m_hasAds = true;
    emit loadFinished();
}
