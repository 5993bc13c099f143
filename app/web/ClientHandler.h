#pragma once

#include "RepeatedWarning.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>

#include <functional>
#include <memory>

class Cef3Event;
class HVPageBridge;
class PageGuard;
class QPrinter;
class QWebEngineDownloadItem;
class QWebEngineView;

// The engine side of one page: it answers the engine for pop-ups, the context
// menu, downloads, keys, certificates and navigation, and hands the page's
// command lines to the frame through its Cef3Event.
//
// Commands are taken only from the page's own main document, and its
// sub-frames of the same origin, while that document comes from the
// community's origins (the business base address, which the local companion
// service takes over while it runs) or is one of the local files the frame
// itself was asked to show. Every document carries a random id; a command is
// delivered only when its main document id is the one the main frame holds,
// so a foreign sub-frame or a document already navigated away from cannot
// speak for the page.
class ClientHandler final : public QWebEnginePage
{
    Q_OBJECT

public:
    enum MenuCommand { MenuDevTools = 999, MenuReload = 998 };

    struct MenuEntry
    {
        int id;
        QString text;
    };

    // Where a download goes: gets the preset path, returns the chosen one
    // (empty cancels the download).
    using SaveChooser = std::function<QString(QWidget* parent, const QString& presetPath)>;

    // Asks where the page is printed: sets up the printer, false cancels.
    using PrintChooser = std::function<bool(QWidget* parent, QPrinter* printer)>;

    explicit ClientHandler(QObject* parent = nullptr);
    ~ClientHandler() override;

    Cef3Event* event() const { return m_event; }

    // The native window the page shows in; unhandled page keys reach it.
    void setParentWindow(QWidget* window);
    QWidget* parentWindow() const { return m_parentWindow; }

    // The first address the controller loaded; "重新加载" returns to it.
    void setHomeUrl(const QString& url);
    QString homeUrl() const { return m_homeUrl; }

    // A local file the frame loads itself: its page may use the bridge.
    void allowLocalPage(const QUrl& url);
    // True for an address whose documents may use the bridge.
    bool isTrustedUrl(const QUrl& url) const;

    // The controller is about to load an address of its own.
    void expectClientLoad() { m_clientLoadExpected = true; }

    // Reports the browser's creation once, through the event object.
    void announceCreated();

    QList<MenuEntry> contextMenuEntries() const;
    void runContextMenuCommand(int id);

    // While a command line is delivered: the id of the document that sent it.
    QString commandDocument() const { return m_commandDocument; }
    // The id of the last main document found to be one the bridge serves.
    QString trustedDocument() const { return m_trustedDocument; }
    // Asks the main frame for its document id and address.
    void queryDocument(std::function<void(const QString& document, const QUrl& url)> callback);
    // Wraps a script so that it runs only in the document with that id.
    static QString guardedScript(const QString& document, const QString& script);
    // A same-origin sub-frame's document id is "main/frame": the main
    // document's id part; the id itself for a main document.
    static QString mainDocument(const QString& document);

    static void setSaveChooser(SaveChooser chooser);
    static void setPrintChooser(PrintChooser chooser);

    // Prints the page through the user's choice of printer.
    void printPage();

    // A page address or an absolute local path as the engine takes it.
    static QUrl toPageUrl(const QString& url);

signals:
    // A new main document is on its way; byClient when the controller asked
    // for it.
    void mainFrameNavigation(bool byClient);
    // The page's navigation turned into a download: it keeps its document.
    void downloadAsked();
    // A navigation of the main frame was refused: the page keeps its
    // document.
    void navigationRefused();
    void printFinished(bool ok);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    bool certificateError(const QWebEngineCertificateError& error) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Message
    {
        QString document;
        QString text;
    };

    void installBridge();
    void onBridgeMessage(const QString& document, const QString& text);
    void processInbox();
    void noteDroppedCommand();
    void deliver(const Message& message);
    void onDownloadRequested(QWebEngineDownloadItem* item);
    QString displayUrl() const;

    Cef3Event* m_event = nullptr;
    PageGuard* m_guard = nullptr;
    HVPageBridge* m_bridge = nullptr;
    QPointer<QWidget> m_parentWindow;
    QPointer<QWebEngineView> m_devTools;
    std::unique_ptr<QPrinter> m_printer;
    QString m_homeUrl;
    QSet<QString> m_localPages;
    bool m_firstBrowserReported = false;
    bool m_clientLoadExpected = false;
    bool m_clientLoadInFlight = false;

    QList<Message> m_inbox;
    QString m_trustedDocument;
    QString m_commandDocument;
    bool m_querying = false;
    RepeatedWarning m_droppedCommands { "more page commands dropped" };
    std::shared_ptr<bool> m_alive;
};
