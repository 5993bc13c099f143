#pragma once

#include "Cef3Event.h"
#include "ClientAppBrowser.h"
#include "FileOpener.h"
#include "HVEventMessage.h"
#include "PushMessage.h"

#include <QFrame>
#include <QList>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class CLoadingWnd;
class QFile;
class QNetworkReply;
class QWebEnginePage;

// A frame showing one embedded page and the client's end of its bridge: the
// page calls window.cpp.JS_COMMUNICATION(text) with a JSON command
// {"type": ..., "params": {...}}; the client answers only by running scripts.
// Scripts wait until the page has reported "removeloading", and run only in
// the document that reported it: a page that navigates elsewhere by itself is
// not ready again until its new document reports itself loaded.
class HVBrowserFrame : public QFrame
{
    Q_OBJECT

public:
    explicit HVBrowserFrame(QWidget* parent = nullptr);
    ~HVBrowserFrame() override;

    // Loads a page address or a local file path; the address is compared in
    // its percent-encoded form, so an unchanged address loads only when forced.
    void loadUrl(const QString& url, bool force);
    // Loads the address (or file path) as given, without comparing.
    void loadRawUrl(const QString& url);
    void executeJavaScript(const QString& script);
    // Runs a script in the document that sent a command: a same-origin
    // sub-frame's answer goes into that frame.
    void executeJavaScriptIn(const QString& document, const QString& script);
    // While a page command is handled: the id of the document that sent it.
    QString commandDocument() const;
    // Writes text to the page's console at once.
    void consoleLog(const QString& text);
    bool isPageReady() const { return m_pageReady; }
    QString currentUrl() const { return m_currentUrl; }
    // Passes push notices on to the page.
    void setPushForwarding(bool on) { m_pushForwarding = on; }
    bool pushForwarding() const { return m_pushForwarding; }
    // Fits the page's view to the frame.
    void resizeBrowser();

    // Every live frame, oldest first (GUI thread).
    static QList<HVBrowserFrame*> allFrames();
    static void reloadAll();

    // Saves a file from the address to savePath and says so when done.
    void startTemplateDownload(const QString& url, const QString& savePath);

    QWebEnginePage* webPage() const;

signals:
    void jsCommnad(QString type, QVariantMap params);
    void closeBrowser();
    void removeLoading();

public slots:
    void showInfoDialog(QString title, QString info);
    virtual void doReload();
    void OnBrowserEvent(Cef3EventType type, QString cmdline);
    void onFileDownloadComplete(void* info);
    void onMediaStatusChanged(HvMp3Player::MediaStatus status);
    void OnStartDownload();
    void OnEndDownload();
    virtual void on_message_received(PushMessage msg);
    virtual void on_event_message(uint type, HVEventMessage msg);

protected:
    virtual void onJsCommandLine(const QString& line);
    virtual void handleJsCommand(const QString& type, const QVariantMap& params);
    virtual void onBrowserExtraEvent(const QString& text);
    virtual void onBrowserCreated();
    virtual void openOssFile(const QVariantMap& params);
    virtual void notifyOpenFileState(int code);

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    bool isBrowserCreated() const { return m_browserCreated; }
    // Marks the page's current document ready (when it is one the bridge
    // serves) and runs the scripts that waited for it.
    void setPageReady();
    // Runs a script at once in the page's current document, without waiting
    // for readiness or logging it.
    void runScriptNow(const QString& script);

private:
    void loadInBrowser(const QString& url);
    void markReady(const QString& document);
    void onMainFrameNavigation(bool byClient);
    void onPageLoadFinished(bool ok);
    // A page that did not load shows the loading overlay's failure notice,
    // whose reload link loads the page again.
    void showLoadFailure();
    void hideLoadFailure();
    // The main document the bridge serves: the ready one, else the one
    // trusted to load.
    QString servedDocument() const;
    // The document that scripts run in now: the ready one, else the one
    // whose command is being handled.
    QString scriptDocument() const;

    QString m_pendingUrl;
    QString m_currentUrl;
    ClientAppBrowser m_controller;
    bool m_browserCreated = false;
    bool m_pageReady = false;
    bool m_destroying = false;
    bool m_pushForwarding = false;
    FileOpener m_fileOpener;
    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_templateReply;
    QFile* m_templateFile = nullptr;
    QStringList m_pendingScripts;
    // The document that reported "removeloading" last.
    QString m_readyDocument;
    // A navigation of the page's own began: once it has loaded, readiness
    // comes back only if the ready document is still there.
    bool m_recheckAfterLoad = false;
    // The navigation under way became a download (no failure then).
    bool m_downloadInLoad = false;
    // A navigation was refused: the load that ends it is no failure.
    bool m_navigationRefused = false;
    CLoadingWnd* m_failureOverlay = nullptr;
};

// The user part of page addresses: "?channel=PC&appCode=APP&userId=..."; the
// values are percent-encoded.
QString buildUserQuery();

// Business base address, the local page prefix while the companion service
// runs, the route, then the user query.
QString buildPageUrl(const QString& route, const QString& localPrefix);
