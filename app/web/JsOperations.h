#pragma once

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QVariantMap>

#include <atomic>
#include <functional>

class ChatSession;
class HVBrowserFrame;
class HVSession;
class QWidget;

// The script that makes the business page open one of its tabs:
// window.jsBundle.openTab('{"param":{...},"type":"<tab key>"}').
QString makeOpenTabScript(const QString& type, const QVariantMap& param);
QString makeOpenTabScriptForType(const QString& type);

// The page commands that any page may send, by exact name. Commands that
// change rooms or send messages run one at a time, in arrival order, off the
// GUI thread; the others run at once on it. Answers go back as calls of the
// page function named by the command's "callback".
class JsOperations
{
public:
    using Handler = void (JsOperations::*)(const QVariantMap& params, HVBrowserFrame* frame);
    // The conversation list's current sessions, in its order (GUI thread).
    using SessionProvider = std::function<QList<ChatSession*>()>;

    static JsOperations* instance();

    bool hasCommand(const QString& name) const;
    void dispatch(const QString& name, const QVariantMap& params, HVBrowserFrame* frame);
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

private:
    JsOperations();

    // A box for a queued command: its frame is checked on the GUI thread.
    void reportQueued(const QString& text, bool withFrame);

    // Page parameters other than the command's own become the room's
    // business parameters.
    void copyBusinessParams(const QVariantMap& params, HVSession* session) const;

    void joinChatRoom(const QVariantMap& params, HVBrowserFrame* frame);
    void sendChatMessage(const QVariantMap& params, HVBrowserFrame* frame);
    void getSessions(const QVariantMap& params, HVBrowserFrame* frame);

    QMap<QString, Handler> m_commands;
    QStringList m_queuedNames;
    QStringList m_paramKeys;
    QThreadPool m_worker;
    std::atomic_bool m_stopped { false };
    // The frame of the queued command that runs now (worker thread only).
    QPointer<HVBrowserFrame> m_runningFrame;
};
