#include "PlayerBrowser.h"

#include "HvPaths.h"
#include "JsLiteral.h"
#include "UserFiles.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineSettings>

namespace {

QPointer<PlayerBrowser> g_instance;

const char kPlayerPage[] = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>"
                           "<audio id=\"audio_message\" autoplay onplay=\"onPlay()\" onpause=\"onEnd()\"></audio>"
                           "<script type=\"text/javascript\">"
                           "function playMessage(url){document.getElementById('audio_message').src=url;}"
                           "function onPlay(){window.cpp.JS_COMMUNICATION(JSON.stringify({type:'onPlay'}));}"
                           "function onEnd(){window.cpp.JS_COMMUNICATION(JSON.stringify({type:'onEnd'}));}"
                           "</script>"
                           "</body></html>";

} // namespace

PlayerBrowser* PlayerBrowser::createInstance(QWidget* parent)
{
    if (!g_instance)
        g_instance = new PlayerBrowser(parent);
    return g_instance;
}

PlayerBrowser* PlayerBrowser::instance()
{
    return g_instance;
}

QString PlayerBrowser::pagePath()
{
    // Generated pages stay in the user's private folders, never beside the
    // program where others could change what the page runs.
    QString folder = getUserFileDir(QStringLiteral("pages"));
    if (folder.isEmpty()) {
        folder = HvPaths::path(QStringLiteral("rec/pages"));
        HvPaths::makePrivateDir(folder);
    }
    return QDir(folder).filePath(QStringLiteral("player.html"));
}

PlayerBrowser::PlayerBrowser(QWidget* parent)
    : HVBrowserFrame(parent)
{
    const QString path = pagePath();
    QFile page(path);
    if (HvPaths::makePrivateFile(path) && page.open(QIODevice::WriteOnly | QIODevice::Truncate))
        page.write(kPlayerPage);
    loadUrl(QUrl::fromLocalFile(path).toString(), false);
    NotifySound::setPlayer(this);
}

PlayerBrowser::~PlayerBrowser()
{
    if (g_instance == this)
        g_instance.clear();
    if (NotifySound::player() == this)
        NotifySound::setPlayer(nullptr);
}

void PlayerBrowser::doReload()
{
}

void PlayerBrowser::onBrowserCreated()
{
    QWebEnginePage* page = webPage();
    // Notification sounds play without a click in the page.
    page->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    // The generated page sends no "removeloading": it is ready once loaded,
    // so a sound asked for earlier waits for its audio element.
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (ok)
            setPageReady();
    });
}

void PlayerBrowser::playMessage(const QString& path)
{
    m_playing = false;
    executeJavaScript(QStringLiteral("playMessage(%1)").arg(jsStringLiteral(QUrl::fromLocalFile(path).toString())));
}

void PlayerBrowser::handleJsCommand(const QString& type, const QVariantMap&)
{
    if (type == QLatin1String("onPlay"))
        m_playing = true;
    else if (type == QLatin1String("onEnd"))
        m_playing = false;
}
