#include "PageGuard.h"

#include "HVConfiger.h"
#include "JsLiteral.h"
#include "PageOrigin.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMultiHash>
#include <QTimer>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>

#include <memory>

namespace {

Q_LOGGING_CATEGORY(lcGuard, "browser")

// How long a new window's page waits for its first address.
constexpr int kPopupPageLifeMs = 30000;
// How long a new window's page that asked for a web address waits for its
// request: one answered by no request (a service worker's answer) would
// load in a page nobody sees.
constexpr int kPopupRequestWaitMs = 1000;
// New windows' pages waiting for their address, per page: each holds engine
// contents until it goes.
constexpr int kMaxWaitingPopups = 4;
// A pop-up opens in place at most once in this interval: a page cannot keep
// reloading itself through pop-ups.
constexpr int kPopupIntervalMs = 3000;
// This many pop-ups refused within the interval make a burst, which pauses
// the page's pop-ups that come without a click for a while.
constexpr int kPopupBurstLimit = 20;
constexpr int kPopupBurstMs = 3000;
int g_popupPauseMs = 10000;
// A foreign frame with this many pop-ups refused within that interval is
// unloaded.
constexpr int kPopupSourceLimit = 4;

// Runs first in every sub-frame, in a world of its own that the frame's
// scripts cannot reach: unloads the frame when the page's top document asks
// for its origin's frames to go ("null" for a sandboxed or data frame).
// Frames of the top document's own origin stay.
const char kFrameUnloadScript[] = R"JS(
(function () {
    if (window.top === window)
        return;
    window.addEventListener('message', function (event) {
        var data = event.data;
        if (event.source !== window.top || !data || typeof data.__hvUnloadOrigin !== 'string')
            return;
        event.stopImmediatePropagation();
        if (self.origin !== data.__hvUnloadOrigin)
            return;
        try {
            if (window.top.location.origin === self.origin)
                return;
        } catch (e) {
        }
        location.replace('about:blank');
    }, true);
})();
)JS";

// Asks every frame of the page, however deep, to go if it is of an origin:
// a frame's address says nothing of where it went since, and a frame inside
// another origin's frame is out of the page's reach but not of its top's
// messages.
const char kUnloadFramesScript[] = R"JS(
(function (origin) {
    var walk = function (w) {
        for (var i = 0; i < w.length; ++i) {
            var frame = w[i];
            try {
                frame.postMessage({ __hvUnloadOrigin: origin }, '*');
            } catch (e) {
            }
            walk(frame);
        }
    };
    walk(window);
})(%1);
)JS";

// Where the interceptor sends a main-frame navigation it refuses: the page
// turns the redirect down, so the navigation ends where it began and the
// document stays. The query names who started it, for the log.
constexpr auto kRefusedNavigationHost = "navigation-refused.invalid";

QUrl refusedNavigationUrl(const QUrl& initiator)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QLatin1String(kRefusedNavigationHost));
    url.setPath(QStringLiteral("/"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("by"), PageOrigin::name(initiator));
    url.setQuery(query);
    return url;
}

bool isRefusedNavigation(const QUrl& url)
{
    return url.scheme() == QLatin1String("http") && url.host() == QLatin1String(kRefusedNavigationHost);
}

// Documents the engine makes or keeps itself, from a page's script or data:
// no request shows who asked for them.
bool isEngineDocument(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("blob") || scheme == QLatin1String("about") || scheme == QLatin1String("data")
        || scheme == QLatin1String("filesystem");
}

bool isCommunityOrigin(const QUrl& url)
{
    const QString base = HVConfiger::instance()->getBusinessBaseUrl();
    return !base.isEmpty() && PageOrigin::same(url, QUrl(base));
}

// A navigation of the main frame that a document of another origin started:
// a frame in the page (an advert, a map) may not move it anywhere, with a
// click or without. The client's own loads, back, forward and reloads are
// nobody's document's; a document of no origin (a sandboxed or data frame)
// counts as another. The community's own documents may move any page.
bool movedByAnotherOrigin(const QWebEngineUrlRequestInfo& info)
{
    switch (info.navigationType()) {
    case QWebEngineUrlRequestInfo::NavigationTypeTyped:
    case QWebEngineUrlRequestInfo::NavigationTypeBackForward:
    case QWebEngineUrlRequestInfo::NavigationTypeReload:
        return false;
    default:
        break;
    }
    // The document the main frame shows.
    const QUrl shown = info.firstPartyUrl();
    if (shown.isEmpty())
        return false;
    const QUrl initiator = info.initiator();
    if (initiator.isEmpty())
        return true;
    if (initiator.scheme() == QLatin1String("file") && shown.scheme() == QLatin1String("file"))
        return false;
    if (PageOrigin::same(initiator, shown))
        return false;
    return !isCommunityOrigin(initiator);
}

class PopupPage;

// New windows' pages waiting for their first request, by its address. The
// profile's interceptor sees every request, on the GUI thread; a page's own
// is not kept when the engine adopts the window's contents.
QMultiHash<QString, QPointer<PopupPage>>& waitingPopups()
{
    static QMultiHash<QString, QPointer<PopupPage>> pages;
    return pages;
}

QString popupKey(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
}

// The page the engine gets for a new window. It keeps no document: its
// first address is handed on with the origin that asked for it, and the page
// goes once it has one. Only a web address's request names who started it:
// such a navigation goes as far as its request, which is stopped there; any
// other address is handed on as it comes, from nobody known. A web address
// whose request does not come (a service worker answered it) is dropped. A
// window still without an address once the script that opened it has run
// (window.open of an empty address) is handed on empty, with its opener's
// origin, which its blank document has.
class PopupPage final : public QWebEnginePage
{
public:
    using HandOn = std::function<void(const QUrl& url, const QUrl& initiator)>;
    using Unanswered = std::function<void(const QUrl& url)>;

    PopupPage(QWebEngineProfile* profile, QObject* parent, HandOn handOn, Unanswered unanswered)
        : QWebEnginePage(profile, parent)
        , m_handOn(std::move(handOn))
        , m_unanswered(std::move(unanswered))
        , m_alive(std::make_shared<bool>(true))
    {
        QTimer::singleShot(kPopupPageLifeMs, this, &QObject::deleteLater);
        connect(this, &QWebEnginePage::windowCloseRequested, this, &QObject::deleteLater);
        // Once the engine has given the page the window's contents. The
        // window's blank document runs beside its opener: its second answer
        // comes after whatever the opener's script asked of the window.
        QTimer::singleShot(0, this, [this] { checkSettled(2); });
    }

    ~PopupPage() override
    {
        *m_alive = false;
        forget();
    }

    bool addressAsked() const { return m_addressAsked; }

    // Goes without handing anything on.
    void drop()
    {
        forget();
        m_handOn = nullptr;
        deleteLater();
    }

    void handOn(const QUrl& url, const QUrl& initiator)
    {
        forget();
        if (!m_handOn)
            return;
        const HandOn handOn = std::move(m_handOn);
        m_handOn = nullptr;
        // Not from inside the engine's call.
        QTimer::singleShot(0, this, [this, handOn, url, initiator] {
            handOn(url, initiator);
            deleteLater();
        });
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        // An empty window's blank document is no address yet.
        if (!isMainFrame || !m_handOn || !m_key.isEmpty() || url == QUrl(QStringLiteral("about:blank"))
            || isRefusedNavigation(url))
            return false;
        m_addressAsked = true;
        if (PageOrigin::isWeb(url)) {
            m_key = popupKey(url);
            waitingPopups().insert(m_key, this);
            QTimer::singleShot(kPopupRequestWaitMs, this, [this, url] {
                if (m_key.isEmpty() || !m_handOn)
                    return;
                const Unanswered unanswered = m_unanswered;
                drop();
                if (unanswered)
                    unanswered(url);
            });
            return true;
        }
        handOn(url, QUrl());
        return false;
    }

    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    void forget()
    {
        if (!m_key.isEmpty())
            waitingPopups().remove(m_key, this);
        m_key.clear();
    }

    void checkSettled(int answers)
    {
        const std::shared_ptr<bool> alive = m_alive;
        // In a world of its own: the opener can script the window's blank
        // document, not that world.
        runJavaScript(QStringLiteral("self.origin"), QWebEngineScript::ApplicationWorld,
            [this, alive, answers](const QVariant& origin) {
                if (!*alive || !m_handOn || m_addressAsked)
                    return;
                if (answers > 1)
                    checkSettled(answers - 1);
                else
                    handOn(QUrl(), QUrl(origin.toString()));
            });
    }

    HandOn m_handOn;
    Unanswered m_unanswered;
    QString m_key;
    bool m_addressAsked = false;
    std::shared_ptr<bool> m_alive;
};

// Stops a new window's first request, and hands it on with who started it.
bool catchPopupRequest(QWebEngineUrlRequestInfo& info)
{
    auto& waiting = waitingPopups();
    const QString key = popupKey(info.requestUrl());
    auto it = waiting.find(key);
    while (it != waiting.end() && it.key() == key && !it.value())
        it = waiting.erase(it);
    if (it == waiting.end() || it.key() != key)
        return false;
    const QPointer<PopupPage> page = it.value();
    waiting.erase(it);
    info.block(true);
    page->handOn(info.requestUrl(), info.initiator());
    return true;
}

} // namespace

PageGuard::PageGuard(QWebEnginePage* page, TrustCheck trusted)
    : QObject(page)
    , m_page(page)
    , m_trusted(std::move(trusted))
{
    QWebEngineScript script;
    script.setName(QStringLiteral("frame-unload"));
    script.setSourceCode(QString::fromUtf8(kFrameUnloadScript));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(true);
    page->scripts().insert(script);

    // The engine commits an empty document at once, without asking the
    // client; blob:, data: and filesystem: documents are refused before.
    connect(page, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
        if (!isEngineDocument(url)) {
            m_lastAddress = url;
            return;
        }
        m_refusedNavigations.note(this, QStringLiteral("navigation refused: address ") + url.scheme().toLower());
        if (m_lastAddress.isValid())
            emit returnAsked(m_lastAddress);
    });
}

void PageGuard::setPopupPauseMs(int ms)
{
    g_popupPauseMs = ms;
}

bool PageGuard::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    const auto type = info.resourceType();
    // A worker of another origin would answer that origin's requests, the
    // page's navigations and new windows among them, where no request shows
    // who started them: only the community's documents get workers.
    if (type == QWebEngineUrlRequestInfo::ResourceTypeServiceWorker && !isCommunityOrigin(info.requestUrl())) {
        static RepeatedWarning refusedWorkers("more service workers refused");
        refusedWorkers.note(QCoreApplication::instance(),
            QStringLiteral("service worker refused: ") + PageOrigin::name(info.requestUrl()));
        info.block(true);
        return true;
    }
    if (type != QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
        return false;
    if (catchPopupRequest(info))
        return true;
    if (movedByAnotherOrigin(info)) {
        // Blocked, the request would put an error document in the page's
        // place.
        info.redirect(refusedNavigationUrl(info.initiator()));
        return true;
    }
    return false;
}

bool PageGuard::refusesNavigation(const QUrl& url, bool typedByClient)
{
    if (isRefusedNavigation(url)) {
        m_refusedNavigations.note(this,
            QStringLiteral("navigation refused: started by ")
                + QUrlQuery(url).queryItemValue(QStringLiteral("by"), QUrl::FullyDecoded));
        return true;
    }
    // No request names who asked for such a document: a clicked foreign
    // frame could put one of its own in the page's place.
    if (!typedByClient && isEngineDocument(url)) {
        m_refusedNavigations.note(this, QStringLiteral("navigation refused: address ") + url.scheme().toLower());
        return true;
    }
    return false;
}

QWebEnginePage* PageGuard::createWindow()
{
    // Pop-ups and new tabs open in place. The engine needs a page of its own
    // for the new window (one opened without an opener brings contents this
    // page cannot take): that page shows nothing, and its first address is
    // loaded here instead. The engine does not say who asked (a foreign
    // frame of the page may): the new page's first request does.
    m_waitingPopups.removeAll(QPointer<QWebEnginePage>());
    if (m_waitingPopups.size() >= kMaxWaitingPopups) {
        noteRefused(QStringLiteral("too many windows waiting"));
        // The oldest window that has asked for no address yet makes room:
        // windows a foreign frame opens may not hold the places of the
        // community's, which get their address at once.
        PopupPage* oldest = nullptr;
        for (const QPointer<QWebEnginePage>& page : qAsConst(m_waitingPopups)) {
            auto* waiting = static_cast<PopupPage*>(page.data());
            if (!waiting->addressAsked()) {
                oldest = waiting;
                break;
            }
        }
        if (!oldest)
            return nullptr;
        m_waitingPopups.removeOne(oldest);
        oldest->drop();
    }
    const QPointer<PageGuard> self(this);
    auto* popup = new PopupPage(
        m_page->profile(), m_page,
        [self](const QUrl& url, const QUrl& initiator) {
            if (self)
                self->openInPlace(url, initiator);
        },
        [self](const QUrl& url) {
            if (self)
                self->noteRefused(QStringLiteral("no request came for ") + PageOrigin::name(url));
        });
    m_waitingPopups.append(popup);
    return popup;
}

void PageGuard::openInPlace(const QUrl& url, const QUrl& initiator)
{
    if (url.isEmpty()) {
        // Released at once; the community's own empty windows are no fault.
        if (!m_trusted(initiator))
            noteRefusedFrom(QStringLiteral("no address, opened by ") + PageOrigin::name(initiator), initiator);
        return;
    }
    // Web addresses, and the local pages this frame shows itself: no script
    // address runs in this page for whoever asked, no other local file opens.
    const bool web = PageOrigin::isWeb(url);
    if (!web && !(url.isLocalFile() && m_trusted(url))) {
        noteRefused(QStringLiteral("address ") + url.scheme().toLower());
        return;
    }
    // Only the community's own documents move its page: a foreign frame in
    // it (an advert, a map) may not, with or without a click.
    if (web && !m_trusted(initiator)) {
        noteRefusedFrom(QStringLiteral("started by ") + PageOrigin::name(initiator), initiator);
        return;
    }
    if (m_lastPopup.isValid() && m_lastPopup.elapsed() < kPopupIntervalMs) {
        noteRefused(QStringLiteral("too soon after the last"));
        return;
    }
    m_lastPopup.start();
    m_page->load(url);
}

void PageGuard::noteRefused(const QString& why)
{
    m_refusedPopups.note(this, QStringLiteral("pop-up refused: ") + why);
    // The engine makes each window before it asks for a page, refused or
    // not: a burst is stopped where it starts. While paused, the engine
    // refuses a window opened without a click before making it.
    if (!m_popupBurst.isValid() || m_popupBurst.elapsed() > kPopupBurstMs) {
        m_popupBurst.start();
        m_popupBurstRefusals = 0;
        m_refusedSources.clear();
    }
    if (++m_popupBurstRefusals < kPopupBurstLimit || m_popupsPaused)
        return;
    m_popupsPaused = true;
    qCWarning(lcGuard) << "pop-ups without a click paused: too many refused";
    QWebEngineSettings* settings = m_page->settings();
    const bool before = settings->testAttribute(QWebEngineSettings::JavascriptCanOpenWindows);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    QTimer::singleShot(g_popupPauseMs, this, [this, before] {
        m_popupsPaused = false;
        m_page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, before);
    });
}

void PageGuard::noteRefusedFrom(const QString& why, const QUrl& source)
{
    noteRefused(why);
    // A frame whose windows keep being refused goes: the pause would
    // otherwise fall on the community's own pop-ups for as long as it stays.
    const QString origin = PageOrigin::serialized(source);
    if (++m_refusedSources[origin] == kPopupSourceLimit)
        unloadFramesOf(origin);
}

void PageGuard::unloadFramesOf(const QString& origin)
{
    qCWarning(lcGuard).noquote() << "frames of" << origin << "unloaded: too many pop-ups refused";
    // In a world of its own, which the page's scripts cannot change.
    m_page->runJavaScript(
        QString::fromUtf8(kUnloadFramesScript).arg(jsStringLiteral(origin)), QWebEngineScript::ApplicationWorld);
}
