#pragma once

#include <QFrame>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class HVPageBridge;
class QWebEnginePage;
class QWebEngineView;

// A frame showing one embedded page and the client's end of its bridge: the
// page calls window.cpp.JS_COMMUNICATION(text) with a JSON command
// {"type": ..., "params": {...}}; the client answers only by running scripts.
// Scripts wait until the page has reported "removeloading".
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
    // Writes text to the page's console at once.
    void consoleLog(const QString& text);
    bool isPageReady() const { return m_pageReady; }
    QString currentUrl() const { return m_currentUrl; }

    QWebEnginePage* webPage() const;

signals:
    void jsCommnad(QString type, QVariantMap params);
    void closeBrowser();
    void removeLoading();

public slots:
    void showInfoDialog(QString title, QString info);
    virtual void doReload();

protected:
    virtual void onJsCommandLine(const QString& line);
    virtual void handleJsCommand(const QString& type, const QVariantMap& params);
    virtual void onBrowserCreated();

    bool isBrowserCreated() const { return m_browserCreated; }
    // Marks the page ready and runs the scripts that waited for it.
    void setPageReady();
    // Runs a script at once, without waiting for the page or logging it.
    void runScriptNow(const QString& script);

private:
    void createBrowser();
    void loadInBrowser(const QString& url);

    QString m_pendingUrl;
    QString m_currentUrl;
    QWebEngineView* m_view = nullptr;
    HVPageBridge* m_bridge = nullptr;
    bool m_browserCreated = false;
    bool m_pageReady = false;
    bool m_destroying = false;
    QStringList m_pendingScripts;
};

// The user part of page addresses: "?channel=PC&appCode=APP&userId=..."; the
// values are percent-encoded.
QString buildUserQuery();

// Business base address, the local page prefix while the companion service
// runs, the route, then the user query.
QString buildPageUrl(const QString& route, const QString& localPrefix);
