#include "ClientHandler.h"

#include "Cef3Event.h"
#include "EventMessageReceiver.h"
#include "GlobalShortcut.h"
#include "HVConfiger.h"
#include "HVEventMessage.h"
#include "HVPageBridge.h"
#include "JsLiteral.h"
#include "WebEngine.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMutex>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QTimer>
#include <QUrlQuery>
#include <QWebChannel>
#include <QWebEngineCertificateError>
#include <QWebEngineDownloadItem>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

namespace {

Q_LOGGING_CATEGORY(lcHandler, "browser")

constexpr uint kPageKeyEvent = 1017;
// Alt, Ctrl and Shift as the main window's hot keys read them.
constexpr unsigned kForwardedModifierBits = 1 | 2 | 4;
constexpr auto kDocumentProperty = "__hvDocument";
// What a page keeps doing wrong is logged at most once per this interval,
// with a count.
constexpr int kReportIntervalMs = 10000;
// How long a new window's page waits for its first address.
constexpr int kPopupPageLifeMs = 30000;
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
constexpr int kPopupPauseMs = 10000;
// A foreign frame with this many pop-ups refused within that interval is
// unloaded.
constexpr int kPopupSourceLimit = 4;

// Runs first in every document: gives it a random id the page cannot change.
// The main document gets window.cpp, which queues calls until the channel is
// up and sends each text with that id. A sub-frame of the main document's
// origin gets a window.cpp that sends through the main document, with both
// ids, and registers itself so that answers can run in it; other sub-frames
// get nothing.
const char kBridgeScript[] = R"JS(
(function () {
    var bytes = new Uint8Array(16);
    window.crypto.getRandomValues(bytes);
    var id = '';
    for (var i = 0; i < bytes.length; ++i)
        id += (bytes[i] < 16 ? '0' : '') + bytes[i].toString(16);
    Object.defineProperty(window, '__hvDocument', { value: id });
    if (window.top !== window) {
        var bridge = null;
        try {
            if (window.top.location.origin === location.origin)
                bridge = window.top.__hvFrameBridge;
        } catch (e) {
            return;
        }
        if (!bridge)
            return;
        bridge.register(id, window);
        window.cpp = {
            JS_COMMUNICATION: function (text) {
                if (arguments.length === 1 && typeof text === 'string')
                    bridge.send(id, text);
            }
        };
        return;
    }
    if (typeof qt === 'undefined' || !qt.webChannelTransport)
        return;
    var queue = [];
    var target = null;
    var send = function (document, text) {
        if (target)
            target.JS_COMMUNICATION(document, text);
        else
            queue.push([document, text]);
    };
    var frames = {};
    Object.defineProperty(window, '__hvFrameBridge', { value: Object.freeze({
        register: function (frame, frameWindow) {
            if (typeof frame === 'string')
                frames[frame] = frameWindow;
        },
        send: function (frame, text) {
            if (typeof frame === 'string' && typeof text === 'string' && frames.hasOwnProperty(frame))
                send(id + '/' + frame, text);
        },
        run: function (frame, source) {
            var frameWindow = frames.hasOwnProperty(frame) ? frames[frame] : null;
            // A frame that went elsewhere has a new id.
            if (frameWindow && !frameWindow.closed && frameWindow.__hvDocument === frame)
                frameWindow.eval(source);
        }
    }) });
    window.cpp = {
        JS_COMMUNICATION: function (text) {
            if (arguments.length !== 1 || typeof text !== 'string')
                return;
            send(id, text);
        }
    };
    new QWebChannel(qt.webChannelTransport, function (channel) {
        target = channel.objects.cpp;
        for (var i = 0; i < queue.length; ++i)
            target.JS_COMMUNICATION(queue[i][0], queue[i][1]);
        queue = [];
    });
})();
)JS";

// A page's address carries the access token in its query. Once the page is
// loaded (its own scripts have read their start parameters) the token is
// taken out of the address, so that nothing the page or a script in it
// reports or copies of its address later carries it. The other parameters
// stay exactly as written.
const char kTokenOutOfAddressScript[] = R"JS(
(function () {
    if (window.top !== window || !/^https?:$/.test(location.protocol))
        return;
    window.addEventListener('load', function () {
        // After the page's own load handlers.
        setTimeout(function () {
            var search = location.search.substring(1);
            if (!search)
                return;
            var kept = search.split('&').filter(function (pair) {
                return pair.split('=')[0] !== 'accessToken';
            });
            if (kept.length === search.split('&').length)
                return;
            history.replaceState(history.state, '',
                location.pathname + (kept.length ? '?' + kept.join('&') : '') + location.hash);
        }, 0);
    });
})();
)JS";

QString bridgeSource()
{
    static const QString source = [] {
        QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        QString text;
        if (file.open(QIODevice::ReadOnly))
            text = QString::fromUtf8(file.readAll());
        else
            qCWarning(lcHandler) << "web channel script missing";
        return text + QString::fromUtf8(kBridgeScript);
    }();
    return source;
}

ClientHandler::SaveChooser& saveChooser()
{
    static ClientHandler::SaveChooser chooser;
    return chooser;
}

QString defaultChooser(QWidget* parent, const QString& presetPath)
{
    return QFileDialog::getSaveFileName(parent, QString(), presetPath);
}

ClientHandler::PrintChooser& printChooser()
{
    static ClientHandler::PrintChooser chooser;
    return chooser;
}

bool defaultPrintChooser(QWidget* parent, QPrinter* printer)
{
    QPrintDialog dialog(printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    if (!a.isValid() || !b.isValid() || a.host().isEmpty())
        return false;
    const QString scheme = a.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    return scheme == b.scheme().toLower() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(defaultPort) == b.port(defaultPort);
}

QString originText(const QUrl& url)
{
    return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
               .toString()
        + QLatin1Char('/');
}

// For the log: a document of no origin (sandboxed, data) is nobody known.
QString originName(const QUrl& url)
{
    return url.isValid() && !url.host().isEmpty() ? originText(url) : QStringLiteral("a document of no origin");
}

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
    query.addQueryItem(QStringLiteral("by"), originName(initiator));
    url.setQuery(query);
    return url;
}

bool isRefusedNavigation(const QUrl& url)
{
    return url.scheme() == QLatin1String("http") && url.host() == QLatin1String(kRefusedNavigationHost);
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
    if (sameOrigin(initiator, shown))
        return false;
    const QString base = HVConfiger::instance()->getBusinessBaseUrl();
    return base.isEmpty() || !sameOrigin(initiator, QUrl(base));
}

constexpr auto kTokenParameter = "accessToken";
// Page addresses whose token is kept for their return.
constexpr int kMaxTokenPages = 256;

// A page address without its token parameters, as the page's own script
// leaves it once loaded; empty for an address that has none.
QString addressWithoutToken(const QUrl& url)
{
    const QStringList pairs = url.query(QUrl::FullyEncoded).split(QLatin1Char('&'));
    QStringList kept;
    for (const QString& pair : pairs) {
        if (pair.section(QLatin1Char('='), 0, 0) != QLatin1String(kTokenParameter))
            kept << pair;
    }
    if (kept.size() == pairs.size())
        return QString();
    QUrl address = url.adjusted(QUrl::RemoveFragment);
    address.setQuery(kept.isEmpty() ? QString() : kept.join(QLatin1Char('&')), QUrl::StrictMode);
    return address.toString(QUrl::FullyEncoded);
}

// The page addresses the client loaded with the access token, each under
// its address without it. Written on the GUI thread, read on the engine's
// network thread.
class PageTokens
{
public:
    static PageTokens& instance()
    {
        static PageTokens tokens;
        return tokens;
    }

    void remember(const QUrl& url)
    {
        const QString key = addressWithoutToken(url);
        if (key.isEmpty())
            return;
        const bool hasToken = !QUrlQuery(url).queryItemValue(QLatin1String(kTokenParameter)).isEmpty();
        QMutexLocker lock(&m_mutex);
        m_order.removeOne(key);
        m_addresses.remove(key);
        // An address without a user's token: nothing to give back.
        if (!hasToken)
            return;
        m_addresses.insert(key, url.adjusted(QUrl::RemoveFragment));
        m_order << key;
        if (m_order.size() > kMaxTokenPages)
            m_addresses.remove(m_order.takeFirst());
    }

    // The address as the client loaded it, for one that lost its token.
    QUrl withToken(const QUrl& url) const
    {
        QMutexLocker lock(&m_mutex);
        return m_addresses.value(url.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded));
    }

private:
    mutable QMutex m_mutex;
    QHash<QString, QUrl> m_addresses;
    QStringList m_order;
};

bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Stops a new window's first request, and hands it on with who started it.
bool catchPopupRequest(QWebEngineUrlRequestInfo& info);

// Page addresses carry the access token in their query, and a page's own
// referrer policy may ask for the full address: a request leaving the
// page's origin names that origin only, whatever the page asked.
//
// Once loaded, a page's address no longer has the token; a reload of it, or
// a way back or forward to it, asks for it again without: such a request for
// exactly an address the client loaded gets that address with its token
// back. Only a true return gets it: a GET of the main frame, back, forward or
// a reload (the engine reports a script's reload as a redirect to the
// address the page shows), started by the community or by nobody. A link,
// a form, a script's move or another method, or anything a foreign page
// starts, goes without it, and so does a redirect of the community's into
// such an address (the engine cannot redirect a redirect: it would lose the
// navigation).
class ReferrerGuard final : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame && catchPopupRequest(info))
            return;
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame && movedByAnotherOrigin(info)) {
            // Blocked, the request would put an error document in the
            // page's place.
            info.redirect(refusedNavigationUrl(info.initiator()));
            return;
        }
        // The client's own loads (typed) carry what it chose.
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame
            && info.navigationType() != QWebEngineUrlRequestInfo::NavigationTypeTyped && giveTokenBack(info))
            return;
        const QUrl from = info.initiator().isEmpty() ? info.firstPartyUrl() : info.initiator();
        const QString scheme = from.scheme().toLower();
        // File pages send no referrer of their own.
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            return;
        if (sameOrigin(from, info.requestUrl()))
            return;
        // A violation report names the page's full address.
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeCspReport) {
            info.block(true);
            return;
        }
        info.setHttpHeader("Referer", originText(from).toUtf8());
    }

private:
    static bool giveTokenBack(QWebEngineUrlRequestInfo& info)
    {
        if (info.requestMethod() != "GET")
            return false;
        switch (info.navigationType()) {
        case QWebEngineUrlRequestInfo::NavigationTypeBackForward:
        case QWebEngineUrlRequestInfo::NavigationTypeReload:
            break;
        case QWebEngineUrlRequestInfo::NavigationTypeRedirect:
            if (info.requestUrl().adjusted(QUrl::RemoveFragment) != info.firstPartyUrl().adjusted(QUrl::RemoveFragment))
                return false;
            break;
        default:
            return false;
        }
        const QUrl url = PageTokens::instance().withToken(info.requestUrl());
        if (url.isEmpty())
            return false;
        // The token's own origin, or no page at all.
        if (!info.initiator().isEmpty() && !sameOrigin(info.initiator(), url))
            return false;
        info.redirect(url);
        return true;
    }
};

// Every page shares one profile that keeps nothing on disk: the token in the
// addresses must not reach a cache, cookie or storage file, and the pages
// get what they show from the server for each login anyway.
QWebEngineProfile* pageProfile()
{
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        // The first profile starts the engine, which reads its switches and
        // the share context.
        prepareEngineStart();
        // No storage name: off the record, everything in memory.
        profile = new QWebEngineProfile(QCoreApplication::instance());
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        profile->setUrlRequestInterceptor(new ReferrerGuard(profile));
    }
    return profile;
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
// other address is handed on as it comes, from nobody known. A window still
// without an address once the script that opened it has run (window.open of
// an empty address) is handed on empty, with its opener's origin, which its
// blank document has.
class PopupPage final : public QWebEnginePage
{
public:
    using HandOn = std::function<void(const QUrl& url, const QUrl& initiator)>;

    PopupPage(QWebEngineProfile* profile, QObject* parent, HandOn handOn)
        : QWebEnginePage(profile, parent)
        , m_handOn(std::move(handOn))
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
        if (isWebAddress(url)) {
            m_key = popupKey(url);
            waitingPopups().insert(m_key, this);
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
    QString m_key;
    bool m_addressAsked = false;
    std::shared_ptr<bool> m_alive;
};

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

QString localPageKey(const QUrl& url)
{
    if (!url.isLocalFile())
        return QString();
    return QFileInfo(url.toLocalFile()).canonicalFilePath();
}

// Qt 5's channel publisher, once the page's client reports itself idle,
// wakes every 50 ms for as long as the page lives to look for property
// changes to send. The bridge has no property the page reads: updates stay
// blocked, and the first such wake stops the timer, so an idle page lets the
// program sleep.
class PublisherWakeStop final : public QObject
{
public:
    explicit PublisherWakeStop(QWebChannel* channel)
        : QObject(channel)
        , m_channel(channel)
    {
        channel->setBlockUpdates(true);
        for (QObject* child : channel->children()) {
            if (child->inherits("QMetaObjectPublisher"))
                child->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Timer)
            return QObject::eventFilter(watched, event);
        // Unblocking sends what is pending (nothing here); blocking again
        // stops the publisher's timer until its client is idle once more.
        m_channel->setBlockUpdates(false);
        m_channel->setBlockUpdates(true);
        return true;
    }

private:
    QWebChannel* m_channel;
};

} // namespace

ClientHandler::ClientHandler(QObject* parent)
    : QWebEnginePage(pageProfile(), parent)
    , m_event(new Cef3Event(this))
    , m_alive(std::make_shared<bool>(true))
{
    installBridge();
    // A page that does not load gets its frame's failure notice, never the
    // engine's own error text.
    settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    connect(profile(), &QWebEngineProfile::downloadRequested, this, &ClientHandler::onDownloadRequested);
    connect(this, &QWebEnginePage::loadFinished, this, [this] { m_clientLoadInFlight = false; });
    // The engine leaves window.print() to its host.
    connect(this, &QWebEnginePage::printRequested, this, &ClientHandler::printPage);
}

ClientHandler::~ClientHandler()
{
    *m_alive = false;
    disconnect(m_event, nullptr, nullptr, nullptr);
    // A print still running writes into its printer from the engine's own
    // thread after the page is gone: that printer must never be freed.
    if (m_printer)
        (void)m_printer.release();
}

void ClientHandler::installBridge()
{
    m_bridge = new HVPageBridge(this);
    auto* channel = new QWebChannel(this);
    channel->registerObject(QStringLiteral("cpp"), m_bridge);
    new PublisherWakeStop(channel);
    setWebChannel(channel);
    connect(m_bridge, &HVPageBridge::commandLine, this, &ClientHandler::onBridgeMessage);

    QWebEngineScript script;
    script.setName(QStringLiteral("cpp-bridge"));
    script.setSourceCode(bridgeSource());
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    // Sub-frames get ids too, and of the main document's origin the bridge.
    script.setRunsOnSubFrames(true);
    scripts().insert(script);

    QWebEngineScript tokenOut;
    tokenOut.setName(QStringLiteral("token-out-of-address"));
    tokenOut.setSourceCode(QString::fromUtf8(kTokenOutOfAddressScript));
    tokenOut.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // Its own world: the page cannot take the listener away.
    tokenOut.setWorldId(QWebEngineScript::ApplicationWorld);
    tokenOut.setRunsOnSubFrames(false);
    scripts().insert(tokenOut);
}

void ClientHandler::setParentWindow(QWidget* window)
{
    if (m_parentWindow)
        m_parentWindow->removeEventFilter(this);
    m_parentWindow = window;
    // Keys the page leaves unhandled are sent on to the view's parent.
    if (window)
        window->installEventFilter(this);
}

void ClientHandler::setHomeUrl(const QString& url)
{
    m_homeUrl = url;
}

void ClientHandler::allowLocalPage(const QUrl& url)
{
    const QString key = localPageKey(url);
    if (!key.isEmpty())
        m_localPages.insert(key);
}

bool ClientHandler::isTrustedUrl(const QUrl& url) const
{
    if (url.isLocalFile()) {
        const QString key = localPageKey(url);
        return !key.isEmpty() && m_localPages.contains(key);
    }
    const QString base = HVConfiger::instance()->getBusinessBaseUrl();
    return !base.isEmpty() && sameOrigin(url, QUrl(base));
}

void ClientHandler::announceCreated()
{
    if (m_firstBrowserReported)
        return;
    m_firstBrowserReported = true;
    emit m_event->Cef3Communication(Cef3BrowserCreated, QStringLiteral("cef3 create finished."));
}

void ClientHandler::onBridgeMessage(const QString& document, const QString& text)
{
    if (!isTrustedUrl(url())) {
        noteDroppedCommand();
        return;
    }
    m_inbox.append({ document, text });
    processInbox();
}

void ClientHandler::processInbox()
{
    while (!m_inbox.isEmpty()) {
        if (!m_trustedDocument.isEmpty() && mainDocument(m_inbox.first().document) == m_trustedDocument) {
            deliver(m_inbox.takeFirst());
            continue;
        }
        if (m_querying)
            return;
        m_querying = true;
        const std::shared_ptr<bool> alive = m_alive;
        queryDocument([this, alive](const QString& document, const QUrl& url) {
            if (!*alive)
                return;
            m_querying = false;
            m_trustedDocument = isTrustedUrl(url) ? document : QString();
            // Sent by a sub-frame, a document navigated away from or a
            // foreign page: nobody the page answers for.
            if (!m_inbox.isEmpty() && mainDocument(m_inbox.first().document) != m_trustedDocument) {
                noteDroppedCommand();
                m_inbox.removeFirst();
            }
            processInbox();
        });
        return;
    }
}

void ClientHandler::noteDroppedCommand()
{
    m_droppedCommands.note(this,
        QStringLiteral("page command from a foreign page or another document dropped: ")
            + url().toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo));
}

void ClientHandler::Reporter::note(QObject* context, const QString& warning)
{
    ++m_count;
    if (m_due)
        return;
    qCWarning(lcHandler).noquote() << warning;
    m_count = 0;
    m_due = true;
    QTimer::singleShot(kReportIntervalMs, context, [this] {
        m_due = false;
        if (m_count > 0)
            qCWarning(lcHandler) << m_count << m_moreText;
        m_count = 0;
    });
}

void ClientHandler::deliver(const Message& message)
{
    // Each command reaches the frame as a call of its own, after the
    // channel's delivery has returned.
    QMetaObject::invokeMethod(
        this,
        [this, message] {
            m_commandDocument = message.document;
            emit m_event->Cef3Communication(Cef3PageCommand, message.text);
            m_commandDocument.clear();
        },
        Qt::QueuedConnection);
}

void ClientHandler::queryDocument(std::function<void(const QString&, const QUrl&)> callback)
{
    const std::shared_ptr<bool> alive = m_alive;
    runJavaScript(QStringLiteral("[window.%1, location.href]").arg(QLatin1String(kDocumentProperty)),
        [alive, callback](const QVariant& result) {
            if (!*alive)
                return;
            const QVariantList values = result.toList();
            const QVariant document = values.value(0);
            const QString id = document.userType() == QMetaType::QString ? document.toString() : QString();
            callback(id, QUrl(values.value(1).toString()));
        });
}

QString ClientHandler::guardedScript(const QString& document, const QString& script)
{
    const int cut = document.indexOf(QLatin1Char('/'));
    if (cut < 0) {
        return QStringLiteral("if (window.%1 === %2) {\n%3\n}")
            .arg(QLatin1String(kDocumentProperty), jsStringLiteral(document), script);
    }
    // Through the main document into the sub-frame, while both are the ones
    // that asked.
    return QStringLiteral("if (window.%1 === %2 && window.__hvFrameBridge) {\n"
                          "window.__hvFrameBridge.run(%3, %4);\n}")
        .arg(QLatin1String(kDocumentProperty), jsStringLiteral(document.left(cut)),
            jsStringLiteral(document.mid(cut + 1)), jsStringLiteral(script));
}

QString ClientHandler::mainDocument(const QString& document)
{
    return document.section(QLatin1Char('/'), 0, 0);
}

bool ClientHandler::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (isMainFrame && isRefusedNavigation(url)) {
        m_refusedNavigations.note(this,
            QStringLiteral("navigation refused: started by ")
                + QUrlQuery(url).queryItemValue(QStringLiteral("by"), QUrl::FullyDecoded));
        emit navigationRefused();
        return false;
    }
    if (isMainFrame) {
        bool byClient = false;
        if (type == NavigationTypeTyped && m_clientLoadExpected) {
            byClient = true;
            m_clientLoadExpected = false;
            m_clientLoadInFlight = true;
            if (isTrustedUrl(url))
                PageTokens::instance().remember(url);
        } else if (type == NavigationTypeRedirect && m_clientLoadInFlight) {
            // A redirect of the client's own load. The engine reports a
            // page's own location changes as redirects too: once the load has
            // finished they count as the page's.
            byClient = true;
        }
        emit mainFrameNavigation(byClient);
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

QWebEnginePage* ClientHandler::createWindow(WebWindowType)
{
    // Pop-ups and new tabs open in place. The engine needs a page of its own
    // for the new window (one opened without an opener brings contents this
    // page cannot take): that page shows nothing, and its first address is
    // loaded here instead. The engine does not say who asked (a foreign
    // frame of the page may): the new page's first request does.
    m_waitingPopups.removeAll(QPointer<QWebEnginePage>());
    if (m_waitingPopups.size() >= kMaxWaitingPopups) {
        notePopupRefused(QStringLiteral("too many windows waiting"));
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
    const QPointer<ClientHandler> self(this);
    auto* popup = new PopupPage(profile(), this, [self](const QUrl& url, const QUrl& initiator) {
        if (self)
            self->openPopupInPlace(url, initiator);
    });
    m_waitingPopups.append(popup);
    return popup;
}

void ClientHandler::openPopupInPlace(const QUrl& url, const QUrl& initiator)
{
    if (url.isEmpty()) {
        // Released at once; the community's own empty windows are no fault.
        if (!isTrustedUrl(initiator))
            notePopupRefused(QStringLiteral("no address, opened by ") + originName(initiator), initiator);
        return;
    }
    // Web addresses, and the local pages this frame shows itself: no script
    // address runs in this page for whoever asked, no other local file opens.
    const bool web = isWebAddress(url);
    if (!web && !(url.isLocalFile() && isTrustedUrl(url))) {
        notePopupRefused(QStringLiteral("address ") + url.scheme().toLower());
        return;
    }
    // Only the community's own documents move its page: a foreign frame in
    // it (an advert, a map) may not, with or without a click.
    if (web && !isTrustedUrl(initiator)) {
        notePopupRefused(QStringLiteral("started by ") + originName(initiator), initiator);
        return;
    }
    if (m_lastPopup.isValid() && m_lastPopup.elapsed() < kPopupIntervalMs) {
        notePopupRefused(QStringLiteral("too soon after the last"));
        return;
    }
    m_lastPopup.start();
    load(url);
}

void ClientHandler::notePopupRefused(const QString& why, const QUrl& source)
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
    if (++m_popupBurstRefusals >= kPopupBurstLimit && !m_popupsPaused) {
        m_popupsPaused = true;
        qCWarning(lcHandler) << "pop-ups without a click paused: too many refused";
        const bool before = settings()->testAttribute(QWebEngineSettings::JavascriptCanOpenWindows);
        settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        QTimer::singleShot(kPopupPauseMs, this, [this, before] {
            m_popupsPaused = false;
            settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, before);
        });
    }
    // A foreign frame whose windows keep being refused goes.
    if (!isWebAddress(source) || source.host().isEmpty() || isTrustedUrl(source))
        return;
    const QString origin = originText(source);
    if (++m_refusedSources[origin] == kPopupSourceLimit)
        unloadFramesOf(source);
}

void ClientHandler::unloadFramesOf(const QUrl& origin)
{
    qCWarning(lcHandler).noquote() << "frames of" << originText(origin) << "unloaded: too many pop-ups refused";
    // In a world of its own, which the page's scripts cannot change; into
    // the frames of the page's origin, whose documents it can reach.
    const QString origins = jsStringLiteral(originText(origin).chopped(1));
    runJavaScript(QStringLiteral("(function (origin) {\n"
                                 "    var walk = function (doc) {\n"
                                 "        var frames = doc.querySelectorAll('iframe, frame');\n"
                                 "        for (var i = 0; i < frames.length; ++i) {\n"
                                 "            var from = null;\n"
                                 "            try { from = new URL(frames[i].src, doc.baseURI).origin; } catch (e) {}\n"
                                 "            if (from === origin) {\n"
                                 "                frames[i].src = 'about:blank';\n"
                                 "                continue;\n"
                                 "            }\n"
                                 "            var inner = null;\n"
                                 "            try { inner = frames[i].contentDocument; } catch (e) {}\n"
                                 "            if (inner)\n"
                                 "                walk(inner);\n"
                                 "        }\n"
                                 "    };\n"
                                 "    walk(document);\n"
                                 "})(%1);")
                      .arg(origins),
        QWebEngineScript::ApplicationWorld);
}

bool ClientHandler::certificateError(const QWebEngineCertificateError& error)
{
    qCWarning(lcHandler) << "certificate refused:" << error.url().host() << error.errorDescription();
    return false;
}

bool ClientHandler::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_parentWindow && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only combinations can be hot keys: plain typing stays in the page,
        // and so do the modifier keys pressed on their own.
        if ((key->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) && !key->isAutoRepeat()
            && !isModifierKey(key->key())) {
            HVEventMessage message;
            message.setOptionEnum(GlobalShortcut::nativeModifiers(key->modifiers()) & kForwardedModifierBits);
            message.setInfoString(QString::number(GlobalShortcut::nativeKeycode(Qt::Key(key->key()))));
            EventMessageReceiver::instance()->sendEvent(kPageKeyEvent, message);
        }
    }
    return QWebEnginePage::eventFilter(watched, event);
}

QString ClientHandler::displayUrl() const
{
    return url().toString(QUrl::PrettyDecoded);
}

QList<ClientHandler::MenuEntry> ClientHandler::contextMenuEntries() const
{
    QList<MenuEntry> entries;
    if (HVConfiger::instance()->enableDevTools())
        entries.append({ MenuDevTools, QStringLiteral("开发者工具") });
    entries.append({ MenuReload, QStringLiteral("重新加载") });
    return entries;
}

void ClientHandler::runContextMenuCommand(int id)
{
    if (id == MenuDevTools) {
        if (!m_devTools) {
            m_devTools = new QWebEngineView(m_parentWindow);
            m_devTools->setPage(new QWebEnginePage(pageProfile(), m_devTools));
            m_devTools->setWindowFlags(Qt::Window);
            m_devTools->setAttribute(Qt::WA_DeleteOnClose);
            setDevToolsPage(m_devTools->page());
        }
        m_devTools->setWindowTitle(QStringLiteral("调试 - %1").arg(displayUrl()));
        m_devTools->show();
        m_devTools->raise();
        return;
    }
    if (id == MenuReload) {
        const QUrl home = toPageUrl(m_homeUrl);
        if (!m_homeUrl.isEmpty() && home != url())
            load(home);
        else
            triggerAction(Reload);
    }
}

void ClientHandler::onDownloadRequested(QWebEngineDownloadItem* item)
{
    if (item->page() != this || item->state() != QWebEngineDownloadItem::DownloadRequested)
        return;
    emit downloadAsked();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString preset;
    if (!documents.isEmpty() && QDir().mkpath(documents)) {
        // The server's name, never a path of its own.
        preset = QDir(documents).filePath(QFileInfo(item->suggestedFileName()).fileName());
    } else {
        preset = QDir(item->downloadDirectory()).filePath(item->downloadFileName());
    }
    const SaveChooser& chooser = saveChooser();
    const QString chosen = chooser ? chooser(m_parentWindow, preset) : defaultChooser(m_parentWindow, preset);
    if (chosen.isEmpty()) {
        item->cancel();
        return;
    }
    const QFileInfo target(chosen);
    item->setDownloadDirectory(target.absolutePath());
    item->setDownloadFileName(target.fileName());
    item->accept();
}

void ClientHandler::printPage()
{
    // One print at a time: the printer lives until the engine is done with it.
    if (m_printer)
        return;
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The engine hands each page over as a picture at the printer's
    // resolution: 1200 dpi costs over half a gigabyte and seconds a page.
    m_printer->setResolution(300);
    const PrintChooser& chooser = printChooser();
    const bool accepted
        = chooser ? chooser(m_parentWindow, m_printer.get()) : defaultPrintChooser(m_parentWindow, m_printer.get());
    if (!accepted) {
        m_printer.reset();
        return;
    }
    const std::shared_ptr<bool> alive = m_alive;
    print(m_printer.get(), [this, alive](bool ok) {
        if (!*alive)
            return;
        if (!ok)
            qCWarning(lcHandler) << "page not printed";
        m_printer.reset();
        emit printFinished(ok);
    });
}

void ClientHandler::setPrintChooser(PrintChooser chooser)
{
    printChooser() = std::move(chooser);
}

void ClientHandler::setSaveChooser(SaveChooser chooser)
{
    saveChooser() = std::move(chooser);
}

QUrl ClientHandler::toPageUrl(const QString& url)
{
    if (QDir::isAbsolutePath(url) && !url.contains(QLatin1String("://")))
        return QUrl::fromLocalFile(url);
    return QUrl(url, QUrl::TolerantMode);
}
