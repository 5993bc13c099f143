#pragma once

#include <QDate>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>

#include "PageSink.h"

class ChatSession;
class QFile;
class HVBrowserFrame;
class HVSession;
class QWidget;

// The script that makes the business page open one of its tabs:
// window.jsBundle.openTab('{"param":{...},"type":"<tab key>"}').
QString makeOpenTabScript(const QString& type, const QVariantMap& param);
QString makeOpenTabScriptForType(const QString& type);

// The page commands that any page may send, by exact name. Commands that
// change rooms or send messages run one at a time, in arrival order, off the
// GUI thread; the others start at once on it, and whatever blocks (server
// look-ups, transfers, spreadsheets) finishes on the global pool. Answers go
// back as calls of the page function named by the command's "callback".
class JsOperations
{
public:
    using Handler = void (JsOperations::*)(const QVariantMap& params, PageSink* page);
    // The conversation list's current sessions, in its order (GUI thread).
    using SessionProvider = std::function<QList<ChatSession*>()>;

    // What the commands reach outside the bridge: boxes, file choosers, the
    // desktop and the program's windows. programDefaults() gives the
    // program's own but the history, which the start-up adds; an empty entry
    // opens nothing. Tests put fakes in their place. Called on the GUI thread.
    struct Desktop
    {
        // A modal information box with an Ok button.
        std::function<void(QWidget* parent, const QString& title, const QString& text)> inform;
        // Empty when the user cancels.
        std::function<QString(QWidget* parent, const QString& caption, const QString& path, const QString& filter)>
            chooseOpenFile;
        std::function<QString(QWidget* parent, const QString& caption, const QString& path, const QString& filter)>
            chooseSaveFile;
        std::function<QString(QWidget* parent, const QString& caption, const QString& folder)> chooseFolder;
        // Where file choosers start.
        std::function<QString()> desktopFolder;
        // Hands a local document to the desktop (never runs programs).
        std::function<void(const QString& path)> openDocument;
        // The page dialog with its own page, run modally: returns when closed.
        std::function<void(const QString& url, const QSize& minimum, bool print, bool frameless)> runPageDialog;
        std::function<void(const QString& sessionId, const QDate& day, const QString& title)> showHistory;
        std::function<void()> activateMainWindow;

        static Desktop programDefaults();
    };

    static JsOperations* instance();

    bool hasCommand(const QString& name) const;
    // Runs or queues one command of a frame's page.
    void dispatch(const QString& name, const QVariantMap& params, HVBrowserFrame* frame);
    void dispatch(const QString& name, const QVariantMap& params, PageSink* page);
    // Ends the bridge for the rest of the run; queued commands are dropped.
    void stop();
    bool isStopped() const { return m_stopped.load(); }
    // Blocks until every queued command has run (shutdown and tests).
    void waitForQueued();

    // The information box of the bridge, from any thread: on the GUI thread
    // it returns when closed, from elsewhere it is queued to the GUI thread.
    static void showInfoDialog(QWidget* parent, const QString& title, const QString& text);

    static void setSessionProvider(SessionProvider provider);
    static SessionProvider sessionProvider();

    static void setDesktop(Desktop desktop);
    static Desktop desktop();

    // The page's answer of a frame (its sink lives as long as the frame).
    static PageSink* pageSinkOf(HVBrowserFrame* frame);

    // A file name a page gave, reduced to its last part; empty for "", "."
    // and "..", which name no file of their own.
    static QString safeFileName(const QString& name);
    // A name a page gives a document it saves: its last part, or empty when
    // it is hidden, a launcher or script, or carries control or direction
    // characters.
    static QString safeDocumentName(const QString& name);
    // Whether a page may have the file uploaded: inside the user's home, not
    // hidden nor inside a hidden folder, not inside the data folders of any
    // of the program's editions, links resolved.
    static bool isUploadable(const QString& path);
    // The file opened once, if it may be uploaded: what was checked is what
    // the handle reads, whatever its path points at later.
    static std::shared_ptr<QFile> openUploadable(const QString& path);
    // Whether a page's object key names an object of the community's own
    // store: a relative key, no address of another host.
    static bool isStoreKey(const QString& key);
    // The login reply for pages: without passwords and tokens.
    static QVariantMap publicLoginReply();

    // How many ids "createChatRoomId" makes at most.
    static constexpr int kMaxRoomIds = 100;

private:
    JsOperations();

    // A box for a queued command: over its page when withPage, else without
    // parent; shown on the GUI thread.
    void reportQueued(const QString& text, bool withPage);

    // Page parameters other than the command's own and the bridge's become
    // the room's business parameters.
    void copyBusinessParams(const QVariantMap& params, HVSession* session) const;

    // Chat rooms (queued, except createChatRoomId).
    void joinChatRoom(const QVariantMap& params, PageSink* page);
    void createChatRoom(const QVariantMap& params, PageSink* page);
    void quitChatRoom(const QVariantMap& params, PageSink* page);
    void sendChatMessage(const QVariantMap& params, PageSink* page);
    void createChatRoomId(const QVariantMap& params, PageSink* page);

    // Navigation and the main window.
    void openBusinessPage(const QVariantMap& params, PageSink* page);
    void openMinePage(const QVariantMap& params, PageSink* page);
    void openTagManagementPage(const QVariantMap& params, PageSink* page);
    void refreshFriends(const QVariantMap& params, PageSink* page);
    void refreshofflineclientlist(const QVariantMap& params, PageSink* page);
    void showOfflineList(const QVariantMap& params, PageSink* page);
    void activeMainWindow(const QVariantMap& params, PageSink* page);
    void openurl(const QVariantMap& params, PageSink* page);
    void getUserInfo(const QVariantMap& params, PageSink* page);
    void writeLog(const QVariantMap& params, PageSink* page);

    // Files and the clipboard.
    void readClipboard(const QVariantMap& params, PageSink* page);
    void readExcel(const QVariantMap& params, PageSink* page);
    void downloadDoc(const QVariantMap& params, PageSink* page);
    void openDoc(const QVariantMap& params, PageSink* page);
    void uploadFile(const QVariantMap& params, PageSink* page);

    // Sessions and members.
    void getSessions(const QVariantMap& params, PageSink* page);
    void getChatRoomMembers(const QVariantMap& params, PageSink* page);
    void showChatHistory(const QVariantMap& params, PageSink* page);
    void openServiceChatSession(const QVariantMap& params, PageSink* page);
    void openSingleSession(const QVariantMap& params, PageSink* page);

    QMap<QString, Handler> m_commands;
    QStringList m_queuedNames;
    QStringList m_paramKeys;
    QThreadPool m_worker;
    std::atomic_bool m_stopped { false };
    // The page of the queued command that runs now (worker thread only).
    QPointer<PageSink> m_runningPage;
};
