#pragma once

#include "HVMessageHandler.h"

#include <gloox/chatstatehandler.h>
#include <gloox/messageeventhandler.h>

#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QVariant>

namespace gloox {
class Message;
class MessageSession;
class Tag;
}
class HVImAccount;
class HVMessage;

// One-to-one chat traffic and publish-subscribe pushes between the stream and
// the context service. Sending posts to the connection thread; receiving runs
// there.
class HVMessageManager : public gloox::MessageEventHandler,
                         public HVMessageHandler,
                         public gloox::ChatStateHandler
{
public:
    explicit HVMessageManager(HVImAccount* account);
    ~HVMessageManager() override;

    void handleMessageEvent(const gloox::JID& from, gloox::MessageEventType event) override;
    void handleMessage(const gloox::Message& msg, gloox::MessageSession* session = nullptr) override;
    // A push: the tag is the event element with one published item.
    void handleEvent(const gloox::Tag* event, const char* delay) override;
    void handleChatState(const gloox::JID& from, gloox::ChatStateType state) override;

    // Message time from an hvstamp or delay text: set only for a text whose
    // year reads above 2000.
    static void applyTime(HVMessage& message, const QString& text);
    // Whether the server's offline store kept the message for the user: its
    // delay is stamped by the server itself, a room's history by the room.
    static bool keptOffline(const gloox::Message& msg);
    // The pushed event as nested hashes; each child replaces the previous one
    // under its parent's name.
    static void parseTag(const gloox::Tag* tag, QHash<QString, QVariant>& hash);

protected:
    friend class HVImAccount;
    friend class HVMessageSessionManager;

    // Sets the message id when empty; the stanza leaves on the connection
    // thread. False when the stream is down: nothing is held for later.
    bool sendChatMessage(HVMessage& msg);
    void addSession(const QString& id, const QString& name);
    void unregisterHandler();
    void handleMessageSession(gloox::MessageSession* session);

private:
    gloox::MessageSession* sessionFor(const QString& id);
    void handleStanza(const gloox::Message& msg, bool carbon);

    QMutex m_sessionMutex;
    QMap<QString, gloox::MessageSession*> m_sessions;
    // Further sessions of known peers (other resources, other threads).
    QList<gloox::MessageSession*> m_extraSessions;
    HVImAccount* m_account = nullptr;
};
