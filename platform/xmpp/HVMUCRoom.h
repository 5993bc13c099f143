#pragma once

#include <gloox/mucroom.h>
#include <gloox/presence.h>

#include <list>
#include <memory>
#include <set>
#include <string>

class HVMUCRoomConfigHandler;
class HVMUCRoomHandler;

// A multi-user-chat room with the operations the platform adds: join with a
// presence, member-list changes and a unique name from the service. For the
// service itself (empty room name) getRoomItems lists the rooms.
class HVMUCRoom : public gloox::MUCRoom
{
public:
    // nick: room@service/nick; an empty room name addresses the service.
    HVMUCRoom(gloox::ClientBase* parent, const gloox::JID& nick, gloox::MUCRoomHandler* mrh,
        gloox::MUCRoomConfigHandler* mrch = nullptr);
    ~HVMUCRoom() override;

    // (Re)enters the room with that presence.
    void Join(gloox::Presence::PresenceType type);
    // Whether a join went out that neither the own presence (which ends the
    // occupant list) nor an error has answered yet, on a stream still up.
    bool awaitsOccupants() const { return m_joined && !m_occupantsIn; }
    // Whether gloox counts the room as entered: a join then sends nothing.
    bool entered() const { return m_joined; }
    // The stream ended: the server has taken the occupant out with it, and a
    // join sent on it gets no answer any more. The room counts as not
    // entered, so that the next stream's join goes out. On the connection
    // thread, once the stream is closed.
    void streamEnded();
    // Makes these bare JIDs members of the room (member list, XEP-0045 §9.5).
    void AddGroupMember(const std::list<std::string>& jids);
    // The same for those of them that hold no affiliation yet: the room's
    // member, admin and owner lists are asked first, so that a room that has
    // them all is left as it is (and no admin is made a mere member). Where
    // a list is refused, all of them are made members.
    void EnsureGroupMembers(const std::list<std::string>& jids);
    // Takes these bare JIDs off the room's membership.
    void ExitFromGroup(const std::list<std::string>& jids);
    // The room's items (members), or for the service the rooms; the answer
    // reaches handleMUCItems and the HVMUCRoomHandler lists. Unlike the
    // base class's, it also works for a room that was not entered.
    void getRoomItems();
    // Asks the service for a room name not yet taken; the answer becomes
    // name() and reaches HVMUCRoomHandler::HandleRoomNameReturn.
    void RequestUniqueRoomName();

    void handlePresence(const gloox::Presence& presence) override;
    void handleIqID(const gloox::IQ& iq, int context) override;

private:
    void storeMembers(const std::list<std::string>& jids, gloox::MUCRoomAffiliation affiliation);
    // One of EnsureGroupMembers' lists answered; once all are in, the missing
    // members are stored.
    void takeAffiliationList(const gloox::IQ& iq);

    void reportItems(const gloox::Disco::ItemList& items);

    class ItemsQuery;
    std::unique_ptr<ItemsQuery> m_itemsQuery;
    gloox::MUCRoomHandler* m_handler = nullptr;
    HVMUCRoomConfigHandler* m_configHandler = nullptr;
    bool m_joinPending = false;
    // Since the last join that went out.
    bool m_occupantsIn = false;
    // Member-list answers still to come, and whether one of them failed.
    int m_pendingStores = 0;
    bool m_storeFailed = false;
    // EnsureGroupMembers: the JIDs it was given, the affiliation lists still
    // to come, whether one was refused, and the JIDs the lists named so far.
    std::list<std::string> m_wantedMembers;
    int m_pendingLists = 0;
    bool m_listRefused = false;
    std::set<std::string> m_affiliated;
};
