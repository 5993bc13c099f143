/*
 * Hosts one page in a frame: addresses go in through m_controller, and the page's JSON command
 * lines come back through OnBrowserEvent and are dispatched by name. m_pageReady and
 * m_readyDocument tell whether a document has declared itself ready; until then executeJavaScript
 * queues into m_pendingScripts, which markReady flushes, while runScriptNow bypasses the queue.
 * Loading an address, or a navigation begun by the page, withdraws readiness. The frame also opens
 * files the page names, saves a template to disk and covers a failed load with an overlay. The
 * free functions at the end compose page addresses carrying the user's details.
 */
#include "HVBrowserFrame.h"

#include "CHVMessageBox.h"
#include "CLoadingWnd.h"
#include "ClientHandler.h"
#include "EventMessageReceiver.h"
#include "HVConfiger.h"
#include "HVPlatform.h"
#include "HVUser.h"
#include "IContextService.h"
#include "JsLiteral.h"
#include "JsOperations.h"
#include "LocalServer.h"
#include "LogRedactor.h"
#include "OssFileDownload.h"
#include "PushMessageReceiver.h"

#include <QCloseEvent>
#include <QFile>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QWebEngineView>

#include <memory>
#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcBrowser, "browser")

constexpr int kConsoleCopyLimit = 1000;

// The registry behind allFrames and reloadAll: the constructor adds the frame and the destructor
// removes it. The list is not owning.
QList<HVBrowserFrame*>& liveFrames()
{
    static QList<HVBrowserFrame*> frames;
    return frames;
}

QString encodedForm(const QString& url)
{
    // One canonical spelling, so that loadUrl can tell by plain string comparison whether an
    // address is already the current one.
    return ClientHandler::toPageUrl(url).toString(QUrl::FullyEncoded);
}

QString queryValue(const QString& value)
{
    // Percent-encoding keeps a value from ending its own parameter: "A&B" becomes "A%26B". The
    // encoded bytes are plain ASCII, so fromLatin1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString elided(const QString& text)
{
    // The limit leaves out the dots: a text of 1200 characters comes back as 1000 plus six.
    if (text.size() <= kConsoleCopyLimit)
        return text;
    return text.left(kConsoleCopyLimit) + QStringLiteral("......");
}

int openStateCode(HvMp3Player::MediaStatus status)
{
    // The cast to int lets the bare value 4 stand beside the enumerators. A result of 0 means
    // there is nothing to report, and onMediaStatusChanged then stays silent.
    switch (int(status)) {
    case HvMp3Player::BufferedMedia:
        return 200;
    case 4:
    case HvMp3Player::EndOfMedia:
        return 210;
    case HvMp3Player::UnknownMediaStatus:
    case HvMp3Player::NoMedia:
    case HvMp3Player::InvalidMedia:
        return 410;
    default:
        return 0;
    }
}

} // namespace

HVBrowserFrame::HVBrowserFrame(QWidget* parent)
    : QFrame(parent)
    , m_fileOpener(false, true)
{
    // Connected before CreateBrowser below, so that a creation report raised from inside that call
    // still reaches OnBrowserEvent.
    m_controller.connectEvents(this, &HVBrowserFrame::OnBrowserEvent);
    ClientHandler* handler = m_controller.handler();
    connect(handler, &ClientHandler::mainFrameNavigation, this, &HVBrowserFrame::onMainFrameNavigation);
    // The flag describes a single load: a download seen in the previous one must not hide the
    // failure of this one.
    connect(handler, &QWebEnginePage::loadStarted, this, [this] { m_downloadInLoad = false; });
    connect(handler, &QWebEnginePage::loadFinished, this, &HVBrowserFrame::onPageLoadFinished);
    // Either way the navigation ends without a new document.
    const auto keepsDocument = [this] {
        m_downloadInLoad = true;
        hideLoadFailure();
    };
    connect(handler, &ClientHandler::downloadAsked, this, keepsDocument);
    // The engine may report the refused navigation's start after the
    // refusal: it holds until the load ends.
    connect(handler, &ClientHandler::navigationRefused, this, [this] {
        m_navigationRefused = true;
        hideLoadFailure();
    });
    m_controller.CreateBrowser(this);

    connect(&m_fileOpener, &FileOpener::mediaStatusChanged, this, &HVBrowserFrame::onMediaStatusChanged);
    connect(PushMessageReceiver::instance(), &PushMessageReceiver::messageReceived, this,
        &HVBrowserFrame::on_message_received);
    connect(EventMessageReceiver::instance(), &EventMessageReceiver::eventReceived, this,
        &HVBrowserFrame::on_event_message);
    liveFrames().append(this);
}

HVBrowserFrame::~HVBrowserFrame()
{
    // Set first: the disconnect below cuts only the signals this frame sends, so events may still
    // arrive during teardown, and the handlers that test this flag then return early.
    m_destroying = true;
    disconnect(this, nullptr, nullptr, nullptr);
    liveFrames().removeAll(this);
    // Aborting raises finished, so OnEndDownload still runs here: it removes the partial file and
    // clears m_templateFile, and the delete below then meets a null pointer.
    if (m_templateReply)
        m_templateReply->abort();
    delete m_templateFile;
}

QList<HVBrowserFrame*> HVBrowserFrame::allFrames()
{
    return liveFrames();
}

void HVBrowserFrame::reloadAll()
{
    // Iterates over a copy, so that a frame added to the registry during a reload does not disturb
    // the loop.
    const QList<HVBrowserFrame*> frames = liveFrames();
    for (HVBrowserFrame* frame : frames)
        frame->doReload();
}

QWebEnginePage* HVBrowserFrame::webPage() const
{
    return m_controller.hasBrowser() ? m_controller.handler() : nullptr;
}

void HVBrowserFrame::OnBrowserEvent(Cef3EventType type, QString cmdline)
{
    if (m_destroying)
        return;
    switch (type) {
    case Cef3PageCommand: {
        // A command from another document than the ready one: that
        // document replaced it, and is not ready until it says so.
        const QString document = ClientHandler::mainDocument(m_controller.handler()->commandDocument());
        if (m_pageReady && !document.isEmpty() && document != m_readyDocument) {
            m_pageReady = false;
            m_pendingScripts.clear();
        }
        // Runs after the readiness test above, so a "removeLoading" from the new document can mark
        // that document ready straight away.
        onJsCommandLine(cmdline);
        break;
    }
    case Cef3ExtraEvent:
        onBrowserExtraEvent(cmdline);
        break;
    case Cef3BrowserCreated:
        if (m_pendingUrl.isEmpty())
            qCWarning(lcBrowser).noquote() << objectName() + QStringLiteral(" empty default url");
        // Must precede resizeBrowser, which does nothing while the flag is false. From here on
        // loadUrl and loadRawUrl go to the engine instead of replacing m_pendingUrl.
        m_browserCreated = true;
        m_controller.LoadURL(m_pendingUrl);
        resizeBrowser();
        onBrowserCreated();
        break;
    }
}

void HVBrowserFrame::loadInBrowser(const QString& url)
{
    m_controller.LoadURL(url);
    resizeBrowser();
}

// Before the browser exists only the last address asked for is kept, and it is loaded on creation.
// Afterwards an unchanged address is loaded again only with force. Scripts queued earlier are kept
// and run once a document is ready.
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

// Takes the address exactly as given, without the encoded form, and loads it even when it equals
// the current one.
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
    // Force is needed because the address equals m_currentUrl, which loadUrl would otherwise take
    // as nothing to load.
    if (!m_currentUrl.isEmpty())
        loadUrl(m_currentUrl, true);
    else if (!m_pendingUrl.isEmpty())
        loadUrl(m_pendingUrl, true);
}

void HVBrowserFrame::resizeBrowser()
{
    if (!m_browserCreated)
        return;
    // The controller is given device pixels, while rect() is in logical ones. The corner is
    // scaled, not the size: a frame of 801 by 601 at ratio 1.5 has its corner at (800, 600), which
    // becomes (1200, 900).
    const qreal ratio = devicePixelRatioF();
    const QRect logical = rect();
    m_controller.resize(QRect(QPoint(0, 0),
        QPoint(int(logical.right() * ratio), int(logical.bottom() * ratio))));
}

bool HVBrowserFrame::event(QEvent* event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        resizeBrowser();
    // The overlay is a plain child outside any layout, so it has to follow the frame's size by
    // hand.
    if (event->type() == QEvent::Resize && m_failureOverlay)
        m_failureOverlay->setGeometry(rect());
    return QFrame::event(event);
}

bool HVBrowserFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        resizeBrowser();
    return QFrame::eventFilter(watched, event);
}

void HVBrowserFrame::closeEvent(QCloseEvent* event)
{
    // Closing merely hides a widget unless it is set to be deleted on close, so sound could
    // otherwise play on.
    m_fileOpener.stopMedia();
    QFrame::closeEvent(event);
}

QString HVBrowserFrame::servedDocument() const
{
    // Until a document is ready, the handler's last trusted one stands in, so that console copies
    // and file state reports can still reach the page.
    return m_pageReady ? m_readyDocument : m_controller.handler()->trustedDocument();
}

// Chooses the document a script is bound to. With "A" ready, a command from "A/f1" is answered in
// "A/f1", while a script run outside a command goes to "A". With none ready, the commanding
// document comes first and the trusted one second. An empty result means the script is not run.
QString HVBrowserFrame::scriptDocument() const
{
    const QString commanding = m_controller.handler()->commandDocument();
    const QString served = servedDocument();
    if (m_pageReady) {
        // A sub-frame of the ready document is answered in itself.
        if (!commanding.isEmpty() && ClientHandler::mainDocument(commanding) == served)
            return commanding;
        return served;
    }
    return commanding.isEmpty() ? served : commanding;
}

QString HVBrowserFrame::commandDocument() const
{
    return m_controller.hasBrowser() ? m_controller.handler()->commandDocument() : QString();
}

void HVBrowserFrame::executeJavaScriptIn(const QString& document, const QString& script)
{
    // An id without a frame part takes the ordinary route, so its script can wait in the queue. A
    // sub-frame's script is never queued: it runs now or is dropped.
    if (ClientHandler::mainDocument(document) == document) {
        executeJavaScript(script);
        return;
    }
    // A sub-frame's answer: only while its main document is still the one
    // the bridge serves.
    const QString current = servedDocument();
    if (current.isEmpty() || ClientHandler::mainDocument(document) != current)
        return;
    qCDebug(lcBrowser) << "execute js in a frame:" << LogRedactor::redact(elided(script));
    m_controller.ExecuteJavaScript(ClientHandler::guardedScript(document, script));
}

void HVBrowserFrame::runScriptNow(const QString& script)
{
    // Only ever in a document the bridge serves: a page that went elsewhere
    // gets nothing meant for the community's own.
    const QString document = scriptDocument();
    if (!document.isEmpty())
        m_controller.ExecuteJavaScript(ClientHandler::guardedScript(document, script));
}

// Scripts given before the page is ready are kept in order and replayed by markReady through this
// same method.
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
    // Goes through runScriptNow because executeJavaScript itself calls consoleLog, and using it
    // here would recurse without end. The text passes as a string literal, so quotes in it cannot
    // break the script.
    runScriptNow(QStringLiteral("console.log(%1)").arg(jsStringLiteral(elided(text))));
}

void HVBrowserFrame::markReady(const QString& document)
{
    if (document.isEmpty())
        return;
    // Readiness is set before the queue is replayed; otherwise executeJavaScript would put the
    // scripts straight back into the queue.
    m_pageReady = true;
    m_readyDocument = document;
    m_recheckAfterLoad = false;
    const QStringList scripts = std::exchange(m_pendingScripts, {});
    for (const QString& script : scripts)
        executeJavaScript(script);
}

// Marks the page ready when no sending document is known. The answer comes through a callback, so
// the frame is not ready when this returns, and may be gone by then: self is tested before
// anything else is touched.
void HVBrowserFrame::setPageReady()
{
    const QPointer<HVBrowserFrame> self(this);
    ClientHandler* handler = m_controller.handler();
    handler->queryDocument([self, handler](const QString& document, const QUrl& url) {
        if (self && !self->m_destroying && handler->isTrustedUrl(url))
            self->markReady(document);
    });
}

void HVBrowserFrame::onMainFrameNavigation(bool byClient)
{
    // A load asked for by the controller keeps the queue, since those scripts may be meant for the
    // page now coming. loadUrl and loadRawUrl have already withdrawn readiness.
    if (byClient)
        return;
    // The page goes elsewhere by itself: what was asked for the document
    // it leaves is dropped, and nothing runs until a new one is ready.
    m_pageReady = false;
    m_pendingScripts.clear();
    m_recheckAfterLoad = true;
}

void HVBrowserFrame::onPageLoadFinished(bool ok)
{
    if (m_destroying)
        return;
    // Taken and cleared whatever the outcome, so that one refusal excuses one failed load and no
    // later one.
    const bool refused = std::exchange(m_navigationRefused, false);
    if (ok)
        hideLoadFailure();
    else if (!m_downloadInLoad && !refused)
        showLoadFailure();
    // The recheck is for a navigation the page began itself, after some document had been ready,
    // and while no new one has reported.
    if (!m_recheckAfterLoad || m_pageReady || m_readyDocument.isEmpty())
        return;
    m_recheckAfterLoad = false;
    // A navigation that ended without a new document (a download, an
    // empty answer) leaves the ready one in place.
    const QPointer<HVBrowserFrame> self(this);
    // If "A" was ready and a link became a download, the main frame still holds "A" and readiness
    // returns. If it holds "B" now, nothing happens here and "B" has to report for itself. The
    // conditions are tested again in the callback because a document may have become ready in the
    // meantime.
    const QString expected = m_readyDocument;
    m_controller.handler()->queryDocument([self, expected](const QString& document, const QUrl&) {
        if (self && !self->m_destroying && !self->m_pageReady && document == expected
            && self->m_readyDocument == expected)
            self->markReady(document);
    });
}

void HVBrowserFrame::showLoadFailure()
{
    // Created at the first failure and reused, so the reload signal is connected once. The frame
    // owns it as its parent.
    if (!m_failureOverlay) {
        m_failureOverlay = new CLoadingWnd(1, this);
        m_failureOverlay->setObjectName(QStringLiteral("loadFailure"));
        connect(m_failureOverlay, &CLoadingWnd::sg_webReload, this, &HVBrowserFrame::doReload);
    }
    m_failureOverlay->setGeometry(rect());
    m_failureOverlay->setLoadingState(CLoadingWnd::Failed);
    m_failureOverlay->raise();
    m_failureOverlay->show();
}

void HVBrowserFrame::hideLoadFailure()
{
    if (!m_failureOverlay || m_failureOverlay->isHidden())
        return;
    m_failureOverlay->setLoadingState(CLoadingWnd::Loaded);
    m_failureOverlay->hide();
}

void HVBrowserFrame::onJsCommandLine(const QString& line)
{
    if (m_destroying)
        return;
    const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8());
    // An array passes this test but turns into an empty map below, so it ends at the warning about
    // the missing type.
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
    // "params" wins when both spellings are present, even if it is not an object; with neither,
    // the command gets an empty map.
    const QVariantMap params = command.contains(QStringLiteral("params"))
        ? command.value(QStringLiteral("params")).toMap()
        : command.value(QStringLiteral("param")).toMap();

    // Only the names handled in this method ignore case. JsOperations and handleJsCommand receive
    // the type as the page spelled it.
    const QString lower = type.toLower();
    if (lower == QLatin1String("openfile")) {
        openOssFile(params);
        return;
    }
    if (lower == QLatin1String("stopmedia")) {
        m_fileOpener.stopMedia();
        return;
    }
    if (lower == QLatin1String("removeloading")) {
        // A line that arrives outside a command delivery has no sender, so the engine is asked
        // which document is loaded. In that case removeLoading is emitted before the page is
        // marked ready.
        const QString sender = ClientHandler::mainDocument(m_controller.handler()->commandDocument());
        if (sender.isEmpty())
            setPageReady();
        else
            markReady(sender);
        emit removeLoading();
        return;
    }
    if (lower == QLatin1String("closewindow")) {
        emit closeBrowser();
        return;
    }
    if (lower == QLatin1String("mouseclick"))
        return;
    // Registered operations come before the virtual hook, so a subclass sees just the commands
    // that neither this method nor JsOperations claims.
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

void HVBrowserFrame::onBrowserExtraEvent(const QString&)
{
}

void HVBrowserFrame::onBrowserCreated()
{
}

void HVBrowserFrame::on_event_message(uint, HVEventMessage)
{
}

void HVBrowserFrame::on_message_received(PushMessage msg)
{
    if (!m_pushForwarding)
        return;
    const QString json
        = QString::fromUtf8(QJsonDocument::fromVariant(msg.toMap()).toJson(QJsonDocument::Compact));
    // The page receives a string holding JSON, not an object. A message that arrives before the
    // page is ready waits in the queue.
    executeJavaScript(QStringLiteral("window.jsBundle.onPushMessage(%1)").arg(jsStringLiteral(json)));
}

void HVBrowserFrame::showInfoDialog(QString title, QString info)
{
    CHVMessageBox::information(this, title, info, CHVMessageBox::Ok, CHVMessageBox::NoButton, true);
}

// ---- Page file opening -----------------------------------------------------

void HVBrowserFrame::openOssFile(const QVariantMap& params)
{
    if (!params.contains(QStringLiteral("filePath"))) {
        CHVMessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("获取文件信息失败..."), CHVMessageBox::Ok,
            CHVMessageBox::NoButton, true);
        return;
    }
    const QString key = params.value(QStringLiteral("filePath")).toString();
    // Pages may have documents, pictures, sound, video and text opened;
    // nothing the desktop would run.
    if (!isOpenableFileType(key)) {
        qCWarning(lcBrowser) << "page asked to open a file of a refused type";
        notifyOpenFileState(400);
        return;
    }
    OssConfigInfo config;
    config.endpoint = params.value(QStringLiteral("endpoint")).toString();
    config.accessKeyId = params.value(QStringLiteral("accessKeyId")).toString();
    config.accessKeySecret = params.value(QStringLiteral("accessKeySecret")).toString();
    config.bucketName = params.value(QStringLiteral("bucketName")).toString();
    HVFileInfo info;
    info.url = key;
    // The result arrives in onFileDownloadComplete, which reports success or failure to the page.
    downloadAndOpenOssFile(info, config, this, &HVBrowserFrame::onFileDownloadComplete);
}

void HVBrowserFrame::onFileDownloadComplete(void* data)
{
    // Takes ownership before any test, so the record is freed on the early return as well.
    std::unique_ptr<HVFileInfo> info(static_cast<HVFileInfo*>(data));
    if (m_destroying || !info)
        return;
    const QString path = info->local_path;
    // The type is tested again on the local path, since that path, not the key the page sent, is
    // what gets opened.
    if (!path.isEmpty() && QFileInfo(path).isFile() && isOpenableFileType(path)) {
        m_fileOpener.open(path);
        // Sound reports through its playback state.
        if (!FileOpener::isMedia(path))
            notifyOpenFileState(200);
    } else {
        notifyOpenFileState(400);
    }
}

void HVBrowserFrame::onMediaStatusChanged(HvMp3Player::MediaStatus status)
{
    const int code = openStateCode(status);
    if (code != 0)
        notifyOpenFileState(code);
}

void HVBrowserFrame::notifyOpenFileState(int code)
{
    // Not queued: a state report is of use only to the document present now, and is dropped when
    // there is none to serve.
    runScriptNow(QStringLiteral("window.jsBundle.notifyOpenFileState(%1);").arg(code));
}

// ---- Template download -----------------------------------------------------

void HVBrowserFrame::startTemplateDownload(const QString& url, const QString& savePath)
{
    // One download at a time: a call made while a reply is pending is ignored without a message.
    if (url.isEmpty() || savePath.isEmpty() || m_templateReply)
        return;
    auto file = std::make_unique<QFile>(savePath);
    // The file is opened before the request is sent, so a path that cannot be written costs no
    // traffic. Truncation empties an existing file at once, even if the download then fails.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    delete m_templateFile;
    m_templateFile = file.release();
    m_templateReply = m_network.get(QNetworkRequest(QUrl(url)));
    connect(m_templateReply, &QNetworkReply::readyRead, this, &HVBrowserFrame::OnStartDownload);
    connect(m_templateReply, &QNetworkReply::finished, this, &HVBrowserFrame::OnEndDownload);
}

void HVBrowserFrame::OnStartDownload()
{
    // Runs for each arriving chunk, not just the first, and appends it, so the whole template is
    // never held in memory.
    if (m_templateReply && m_templateFile)
        m_templateFile->write(m_templateReply->readAll());
}

void HVBrowserFrame::OnEndDownload()
{
    if (!m_templateReply || !m_templateFile)
        return;
    QNetworkReply* reply = m_templateReply;
    // Cleared early so that startTemplateDownload accepts a new request once this one is finished.
    m_templateReply = nullptr;
    // Bytes may still be unread when finished arrives; they are written before the file is closed.
    m_templateFile->write(reply->readAll());
    m_templateFile->flush();
    m_templateFile->close();
    const bool ok = reply->error() == QNetworkReply::NoError;
    // Deletion waits for the event loop, so errorString below can still be read.
    reply->deleteLater();
    if (!ok) {
        // A broken download is not a template.
        m_templateFile->remove();
        qCWarning(lcBrowser) << "template download failed:" << reply->errorString();
    }
    delete m_templateFile;
    m_templateFile = nullptr;
    if (ok)
        CHVMessageBox::information(
            this, QStringLiteral("下载模版"), QStringLiteral("下载模版成功！"), CHVMessageBox::Ok, CHVMessageBox::NoButton, true);
}

// ---- Page addresses --------------------------------------------------------

QString buildUserQuery()
{
    IContextService* context = HVPlatform::instance()->getContextService();
    // Without a context service the user counts as absent, and the query takes the branch with
    // empty values.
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
        // The same keys with empty values, so the page finds the same set of parameters whether or
        // not a user is known.
        query += QStringLiteral("&userId=&userName=&userbuid=&organId=&organName=&accessToken=&isBoss=0");
    }
    const QString singleGroup = HVConfiger::instance()->getSingleGroup();
    if (!singleGroup.isEmpty())
        query += QStringLiteral("&singleGroup=") + queryValue(singleGroup);
    return query;
}

QString buildPageUrl(const QString& route, const QString& localRoute)
{
    // The query comes last even when the route has a fragment: "unl.html#/tools/common/index" is
    // followed by "?channel=PC", which puts the parameters inside the fragment. Since the query
    // already holds "?", callers append more with "&", as in "&isDialog=1".
    return HVConfiger::instance()->getBusinessBaseUrl() + (localServiceStarted() ? localRoute : route)
        + buildUserQuery();
}
