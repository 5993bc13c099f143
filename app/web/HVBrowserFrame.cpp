#include "HVBrowserFrame.h"

#include "CHVMessageBox.h"
#include "HVConfiger.h"
#include "HVPageBridge.h"
#include "HVPlatform.h"
#include "HVUser.h"
#include "IContextService.h"
#include "JsLiteral.h"
#include "JsOperations.h"
#include "LocalServer.h"
#include "LogRedactor.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcBrowser, "browser")

constexpr int kConsoleCopyLimit = 1000;

// window.cpp exists as soon as the document does, so a page may send
// commands while the channel is still connecting; those wait, in order.
const char kBridgeScript[] = R"JS(
(function () {
    if (typeof qt === 'undefined' || !qt.webChannelTransport)
        return;
    var queue = [];
    var target = null;
    window.cpp = {
        JS_COMMUNICATION: function (text) {
            if (arguments.length !== 1 || typeof text !== 'string')
                return;
            if (target)
                target.JS_COMMUNICATION(text);
            else
                queue.push(text);
        }
    };
    new QWebChannel(qt.webChannelTransport, function (channel) {
        target = channel.objects.cpp;
        for (var i = 0; i < queue.length; ++i)
            target.JS_COMMUNICATION(queue[i]);
        queue = [];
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
            qCWarning(lcBrowser) << "web channel script missing";
        return text + QString::fromUtf8(kBridgeScript);
    }();
    return source;
}

QUrl toEngineUrl(const QString& url)
{
    if (QDir::isAbsolutePath(url) && !url.contains(QLatin1String("://")))
        return QUrl::fromLocalFile(url);
    return QUrl(url, QUrl::TolerantMode);
}

QString encodedForm(const QString& url)
{
    return toEngineUrl(url).toString(QUrl::FullyEncoded);
}

QString queryValue(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString elided(const QString& text)
{
    if (text.size() <= kConsoleCopyLimit)
        return text;
    return text.left(kConsoleCopyLimit) + QStringLiteral("......");
}

} // namespace

HVBrowserFrame::HVBrowserFrame(QWidget* parent)
    : QFrame(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The engine view comes up after construction, as the engine's browser
    // did: addresses asked for meanwhile wait in the pending address.
    QTimer::singleShot(0, this, &HVBrowserFrame::createBrowser);
}

HVBrowserFrame::~HVBrowserFrame()
{
    m_destroying = true;
    disconnect(this, nullptr, nullptr, nullptr);
}

QWebEnginePage* HVBrowserFrame::webPage() const
{
    return m_view ? m_view->page() : nullptr;
}

void HVBrowserFrame::createBrowser()
{
    if (m_destroying || m_browserCreated)
        return;
    m_view = new QWebEngineView(this);
    auto* page = new QWebEnginePage(m_view);
    m_view->setPage(page);

    m_bridge = new HVPageBridge(page);
    auto* channel = new QWebChannel(page);
    channel->registerObject(QStringLiteral("cpp"), m_bridge);
    page->setWebChannel(channel);
    connect(m_bridge, &HVPageBridge::commandLine, this, &HVBrowserFrame::onJsCommandLine, Qt::QueuedConnection);

    QWebEngineScript script;
    script.setName(QStringLiteral("cpp-bridge"));
    script.setSourceCode(bridgeSource());
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    page->scripts().insert(script);

    layout()->addWidget(m_view);

    if (m_pendingUrl.isEmpty())
        qCWarning(lcBrowser) << objectName() << "empty default url";
    m_browserCreated = true;
    loadInBrowser(m_pendingUrl);
    onBrowserCreated();
}

void HVBrowserFrame::loadInBrowser(const QString& url)
{
    if (url.isEmpty() || !m_view)
        return;
    m_view->load(toEngineUrl(url));
}

void HVBrowserFrame::loadUrl(const QString& url, bool force)
{
    if (url.isEmpty())
        return;
    const QString encoded = encodedForm(url);
    m_pageReady = false;
    if (!m_browserCreated)
        m_pendingUrl = encoded;
    else if (force || m_currentUrl != encoded)
        loadInBrowser(url);
    m_currentUrl = encoded;
}

void HVBrowserFrame::loadRawUrl(const QString& url)
{
    if (url.isEmpty())
        return;
    m_pageReady = false;
    if (m_browserCreated)
        loadInBrowser(url);
    else
        m_pendingUrl = url;
    m_currentUrl = url;
}

void HVBrowserFrame::doReload()
{
    if (!m_currentUrl.isEmpty())
        loadUrl(m_currentUrl, true);
    else if (!m_pendingUrl.isEmpty())
        loadUrl(m_pendingUrl, true);
}

void HVBrowserFrame::runScriptNow(const QString& script)
{
    if (QWebEnginePage* page = webPage())
        page->runJavaScript(script);
}

void HVBrowserFrame::executeJavaScript(const QString& script)
{
    if (!m_pageReady) {
        m_pendingScripts << script;
        return;
    }
    qCDebug(lcBrowser) << "execute js:" << LogRedactor::redact(elided(script));
    runScriptNow(script);
    consoleLog(QStringLiteral("c++ execute js: %1").arg(script));
}

void HVBrowserFrame::consoleLog(const QString& text)
{
    runScriptNow(QStringLiteral("console.log(%1)").arg(jsStringLiteral(elided(text))));
}

void HVBrowserFrame::setPageReady()
{
    m_pageReady = true;
    const QStringList scripts = std::exchange(m_pendingScripts, {});
    for (const QString& script : scripts)
        executeJavaScript(script);
}

void HVBrowserFrame::onJsCommandLine(const QString& line)
{
    if (m_destroying)
        return;
    const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8());
    if (!document.isObject() && !document.isArray()) {
        qCWarning(lcBrowser) << "invalid json format js command: " << LogRedactor::redact(elided(line));
        return;
    }
    qCDebug(lcBrowser) << "js command" << LogRedactor::redact(elided(line));
    consoleLog(QStringLiteral("c++ receive js command line: %1").arg(line));

    const QVariantMap command = document.toVariant().toMap();
    if (!command.contains(QStringLiteral("type"))) {
        qCWarning(lcBrowser) << "js command without type: " << LogRedactor::redact(elided(line));
        return;
    }
    const QString type = command.value(QStringLiteral("type")).toString();
    const QVariantMap params = command.contains(QStringLiteral("params"))
        ? command.value(QStringLiteral("params")).toMap()
        : command.value(QStringLiteral("param")).toMap();

    const QString lower = type.toLower();
    if (lower == QLatin1String("openfile") || lower == QLatin1String("stopmedia")
        || lower == QLatin1String("mouseclick")) {
        // File opening belongs to the full page bridge; accepted and ignored.
        return;
    }
    if (lower == QLatin1String("removeloading")) {
        setPageReady();
        emit removeLoading();
        return;
    }
    if (lower == QLatin1String("closewindow")) {
        emit closeBrowser();
        return;
    }
    JsOperations* operations = JsOperations::instance();
    if (operations->hasCommand(type))
        operations->dispatch(type, params, this);
    else
        handleJsCommand(type, params);
}

void HVBrowserFrame::handleJsCommand(const QString& type, const QVariantMap& params)
{
    emit jsCommnad(type, params);
}

void HVBrowserFrame::onBrowserCreated()
{
}

void HVBrowserFrame::showInfoDialog(QString title, QString info)
{
    CHVMessageBox::information(this, title, info, CHVMessageBox::Ok, CHVMessageBox::NoButton, true);
}

QString buildUserQuery()
{
    IContextService* context = HVPlatform::instance()->getContextService();
    HVUser* me = context ? context->GetMySelf() : nullptr;
    const QString business = QStringLiteral("business");
    QString query = QStringLiteral("?channel=PC&appCode=APP");
    if (me) {
        query += QStringLiteral("&userId=")
            + queryValue(me->getExtendParam(QStringLiteral("userId"), business).toString());
        query += QStringLiteral("&userName=") + queryValue(me->getName());
        query += QStringLiteral("&userbuid=") + queryValue(me->getID());
        query += QStringLiteral("&organId=") + queryValue(me->getOrgId());
        query += QStringLiteral("&organName=") + queryValue(me->getOrgName());
        query += QStringLiteral("&accessToken=")
            + queryValue(me->getExtendParam(QStringLiteral("accessToken"), business).toString());
        query += QStringLiteral("&isBoss=") + (me->getIsBoss() ? QLatin1String("1") : QLatin1String("0"));
    } else {
        query += QStringLiteral("&userId=&userName=&userbuid=&organId=&organName=&accessToken=&isBoss=0");
    }
    const QString singleGroup = HVConfiger::instance()->getSingleGroup();
    if (!singleGroup.isEmpty())
        query += QStringLiteral("&singleGroup=") + queryValue(singleGroup);
    return query;
}

QString buildPageUrl(const QString& route, const QString& localRoute)
{
    return HVConfiger::instance()->getBusinessBaseUrl() + (localServiceStarted() ? localRoute : route)
        + buildUserQuery();
}
