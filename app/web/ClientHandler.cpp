#include "ClientHandler.h"

#include "Cef3Event.h"
#include "EventMessageReceiver.h"
#include "GlobalShortcut.h"
#include "HVConfiger.h"
#include "HVEventMessage.h"
#include "HVPageBridge.h"
#include "JsLiteral.h"
#include "PageGuard.h"
#include "PageOrigin.h"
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
        if (PageGuard::interceptRequest(info))
            return;
        // The client's own loads (typed) carry what it chose.
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame
            && info.navigationType() != QWebEngineUrlRequestInfo::NavigationTypeTyped && giveTokenBack(info))
            return;
        const QUrl from = info.initiator().isEmpty() ? info.firstPartyUrl() : info.initiator();
        const QString scheme = from.scheme().toLower();
        // File pages send no referrer of their own.
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            return;
        if (PageOrigin::same(from, info.requestUrl()))
            return;
        // A violation report names the page's full address.
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeCspReport) {
            info.block(true);
            return;
        }
        info.setHttpHeader("Referer", PageOrigin::text(from).toUtf8());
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
        if (!info.initiator().isEmpty() && !PageOrigin::same(info.initiator(), url))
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
    , m_guard(new PageGuard(this, [this](const QUrl& url) { return isTrustedUrl(url); }))
    , m_alive(std::make_shared<bool>(true))
{
    installBridge();
    connect(m_guard, &PageGuard::returnAsked, this, [this](const QUrl& url) {
        // With the token the client loaded it with, if it had one.
        const QUrl withToken = PageTokens::instance().withToken(url);
        load(withToken.isEmpty() ? url : withToken);
    });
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
    return !base.isEmpty() && PageOrigin::same(url, QUrl(base));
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
    if (!isMainFrame)
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    const bool typedByClient = type == NavigationTypeTyped && m_clientLoadExpected;
    if (m_guard->refusesNavigation(url, typedByClient)) {
        emit navigationRefused();
        return false;
    }
    bool byClient = false;
    if (typedByClient) {
        byClient = true;
        m_clientLoadExpected = false;
        m_clientLoadInFlight = true;
        if (isTrustedUrl(url))
            PageTokens::instance().remember(url);
    } else if (type == NavigationTypeRedirect && m_clientLoadInFlight) {
        // A redirect of the client's own load. The engine reports a page's
        // own location changes as redirects too: once the load has finished
        // they count as the page's.
        byClient = true;
    }
    emit mainFrameNavigation(byClient);
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

QWebEnginePage* ClientHandler::createWindow(WebWindowType)
{
    return m_guard->createWindow();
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
