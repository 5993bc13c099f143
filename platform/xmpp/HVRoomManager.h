#pragma once

#include "HVMUCRoomConfigHandler.h"
#include "HVMUCRoomHandler.h"
#include "HVMessage.h"
#include "HVRoomBacklog.h"
#include "HVSession.h"

#include <gloox/iqhandler.h>
#include <gloox/messagehandler.h>

#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace gloox {
class MessageSession;
}
class HVImAccount;
class HVHeldRoomLines;
class HVMUCRoom;
class HVRoomLineStore;

// Maps room sessions onto multi-user-chat rooms. The operations post their
// gloox work to the connection thread, where every handler runs.
class HVRoomManager : public HVMUCRoomConfigHandler,
                      public HVMUCRoomHandler,
                      public gloox::MessageHandler,
                      public gloox::IqHandler
{
public:
    // Context of the request whose answer follows the initial presence's.
    static constexpr int kBacklogEnd = 1;

    explicit HVRoomManager(HVImAccount* account);
    ~HVRoomManager() override;

    // HVMUCRoomConfigHandler
    void handleMUCConfigList(gloox::MUCRoom* room, const gloox::MUCListItemList& items,
                             gloox::MUCOperation operation) override;
    void handleMUCConfigForm(gloox::MUCRoom* room, const gloox::DataForm& form) override;
    void handleMUCConfigResult(gloox::MUCRoom* room, bool success, gloox::MUCOperation operation) override;
    void handleMUCRequest(gloox::MUCRoom* room, const gloox::DataForm& form) override;
    void OnRequestRoomResult(gloox::MUCRoom* room, bool success, const std::string& name) override;
    void OnCreateRoomResult(gloox::MUCRoom* room, bool success) override;
    // HVMUCRoomHandler
    void handleMUCParticipantPresence(gloox::MUCRoom* room, const gloox::MUCRoomParticipant participant,
                                      const gloox::Presence& presence) override;
    void handleMUCMessage(gloox::MUCRoom* room, const gloox::Message& msg, bool priv) override;
    bool handleMUCRoomCreation(gloox::MUCRoom* room) override;
    void handleMUCSubject(gloox::MUCRoom* room, const std::string& nick, const std::string& subject) override;
    void handleMUCInviteDecline(gloox::MUCRoom* room, const gloox::JID& invitee, const std::string& reason) override;
    void handleMUCError(gloox::MUCRoom* room, gloox::StanzaError error) override;
    void handleMUCInfo(gloox::MUCRoom* room, int features, const std::string& name,
                       const gloox::DataForm* infoForm) override;
    void handleMUCItems(gloox::MUCRoom* room, const gloox::Disco::ItemList& items) override;
    // gloox::MessageHandler
    void handleMessage(const gloox::Message& msg, gloox::MessageSession* session = nullptr) override;
    // gloox::IqHandler: the answer sent with kBacklogEnd ends the backlog.
    bool handleIq(const gloox::IQ&) override { return false; }
    void handleIqID(const gloox::IQ& iq, int context) override;

    QStringList roomList() const;

    // A room's message without a body that came through a message session
    // (a room whose line came before it was entered): its member-list notice.
    void handleRoomNotice(const gloox::Message& msg);

protected:
    friend class HVImAccount;
    friend class HVMessageSessionManager;

    // Blocks up to about 3 s (the event loop keeps running on the GUI thread).
    QString requestUniqueRoomName();
    void createRoom(const HVSession& session);
    void joinRoom(const QString& roomId);
    void quitRoom(const QString& roomId);
    // False when the stream is down: nothing is held for later.
    bool sendGroupMessage(HVMessage& msg);
    void modifyMembers(const HVSession& session);
    void modifyMemeber(const HVSession& session, const QString& memberId, bool remove);
    // Asks for the rooms the user belongs to, unless this stream has asked.
    void getRoomList();
    // Asks at once, whatever was asked before: only on the connection thread.
    void askRoomList();
    void getRoomMembers(const HVSession& session);
    HVMUCRoom* getRoomPtr(const QString& id);
    void leaveRooms();
    void handleMessageSession(gloox::MessageSession* session);
    // On the connection thread once a stream has ended: joins sent on it get
    // no answer, so what waits for their occupant lists goes out now; the
    // rooms the user was in are joined again once the next stream's backlog
    // is in.
    void streamEnded();
    // On the connection thread when a new stream's resource is bound: the
    // initial presence will bring what the server kept while the user was
    // away. Until the answer to a request sent after that presence (context
    // kBacklogEnd) is in, rooms not entered wait to join. Their lines are
    // held meanwhile and stored a room at a time once the occupant lists
    // come, which costs less than one at a time as they arrive; and with a
    // server that sends its whole store first, a join asks for history since
    // the newest line.
    void backlogBegins();
    // Connection thread only: the server is handing over what it kept.
    bool backlogOpen() const { return m_backlog.open(); }
    // Whether the server is handing over the lines it kept for the user: the
    // rooms' catch-ups wait for them.
    static void keptLinesComing(bool coming);

private:
    // Connection-thread halves of the operations.
    HVMUCRoom* newRoom(const QString& roomId, bool withConfigHandler = true);
    void doCreateRoom(const HVSession& session);
    HVMUCRoom* doJoinRoom(const QString& roomId);
    // Joins the room a line came from, or releases its held lines when no
    // join will bring an occupant list.
    void joinForLine(const QString& roomId);
    // The answer after the kept lines came: the rooms' catch-ups and the
    // joins that waited go once the store has every kept line, without
    // holding up the stream.
    void backlogEnded();
    void keptLinesStored(quint64 ending);
    // Goes on with an ending whose lines the store has not finished: waits
    // for them here.
    void finishBacklog();
    // Joins a room the user was in when the last stream ended; its catch-up,
    // where it has one, brings what came meanwhile.
    void returnTo(const QString& roomId);
    // Asks the next join of room for what the user missed only.
    void requestMissedHistory(HVMUCRoom* room, const QString& roomId);
    // Whether msg, a delayed line, is one of the held lines its room's join
    // asked the history to repeat; each is taken once.
    bool repeatsHeldLine(const gloox::Message& msg, const QString& nick);
    // The subject or a live line ends what the join's history brings.
    void historyEnded(const QString& roomId);
    void handleRooms(const gloox::Disco::ItemList& items);
    void handleMembers(gloox::MUCRoom* room, const gloox::Disco::ItemList& items);
    // Ends a pending member change of the room's session.
    void finishChange(gloox::MUCRoom* room);
    bool storedSession(gloox::MUCRoom* room, HVSession* copy);
    void handleRoomMessage(const gloox::Message& msg, const QString& nick, const QString& sender,
                           bool fromRoomHandler);
    // Stores a room's line (HVRoomLineStore::deliver); while the server
    // hands over what it kept, on the store's thread.
    void deliverLine(HVMessage line, const QString& body, const QString& sender, const QString& nick, bool system,
                     bool history);
    // Who a room message is from. A nickname is only a name an occupant
    // chose: an occupant whose own address the room shows is taken by that
    // address's user; one the room hides shows as its room address, never as
    // the member its nickname names. A nickname no occupant holds (history
    // of those who left) stays as it is.
    QString attributedSender(gloox::MUCRoom* room, const QString& nick);
    // Whether the room's occupant list is in: the own presence ends it.
    bool knowsOccupants(gloox::MUCRoom* room);
    // A line from a room the account has not entered waits for the
    // occupant list its join brings (HVHeldRoomLines).
    void holdLine(const gloox::Message& msg, const QString& roomId, const QString& nick);
    // Whether rooms are paged from a history source here, so joins ask
    // the chat server for no history.
    bool pagedRoomHistory();
    // Gives a room named by a line its conversation, if it has none yet.
    void fileRoom(const QString& roomId);
    // Delivers the lines held for roomId, attributed by room's occupants;
    // without room (the join failed or its stream ended), under the room's
    // address.
    void releaseLines(const QString& roomId, gloox::MUCRoom* room = nullptr);
    // A groupchat stanza outside a room object must come from a room of the
    // configured multi-user-chat service: any account can address one to the
    // user, but only the service sends from its rooms' addresses. The service
    // also hands room messages to members who have not joined yet; the
    // account joins on the first one.
    bool fromRoomService(const gloox::JID& from);
    // "systemmucuser" speaks for the room only while no occupant has the name
    // (room is null outside a room object), and never in a message the
    // service marks as an occupant's.
    bool isSystemSender(gloox::MUCRoom* room, const QString& nick, const gloox::Message* msg = nullptr);

    HVImAccount* m_account = nullptr;
    QMap<HVMUCRoom*, HVSession> m_rooms;
    // Which room has an id, as last found in m_rooms: every line a room
    // brings looks its room up, and a scan of hundreds of rooms a line adds
    // up over a backlog. Checked against m_rooms on each use.
    QHash<QString, HVMUCRoom*> m_roomById;
    QSet<HVMUCRoom*> m_serviceRooms;
    // The room list was asked on this stream (connection thread only).
    bool m_listAsked = false;
    // Rooms quit: kept allocated until the manager goes.
    QList<HVMUCRoom*> m_leftRooms;
    // Ids of rooms the user quit: the service still hands their messages to
    // affiliated accounts (a sole owner cannot drop out), and those must not
    // pull the account back in. Only an explicit join or create clears one.
    QSet<QString> m_quitRoomIds;
    mutable QMutex m_roomMutex;
    QStringList m_roomList;
    // Per room: occupant nickname -> the user of the occupant's own address,
    // empty when the room does not show it.
    QMap<gloox::MUCRoom*, QHash<QString, QString>> m_occupants;
    // Connection thread only: the kept lines' handover and the joins that
    // wait for it.
    HVRoomBacklog m_backlog;
    // Connection thread only: rooms whose join made them, and rooms the user
    // asked to make, until their own presence answers the join.
    QSet<gloox::MUCRoom*> m_madeRooms;
    QSet<gloox::MUCRoom*> m_createAsked;
    std::unique_ptr<HVHeldRoomLines> m_held;
    std::unique_ptr<HVRoomLineStore> m_lines;
    // What the store's thread hands back to the connection thread checks
    // that the manager is still there.
    std::shared_ptr<char> m_alive = std::make_shared<char>();
};
