#pragma once

#include <gloox/disco.h>
#include <gloox/mucroomconfighandler.h>
#include <gloox/mucroomhandler.h>

#include <string>

namespace gloox {
class MUCRoom;
}

// The room handler of the extended client: HVMUCRoom also reports the room
// list of the service, the member list of a room and a unique room name.
class HVMUCRoomHandler : public gloox::MUCRoomHandler
{
public:
    ~HVMUCRoomHandler() override = default;

    // Items of the service room: the rooms (each item's user part a room id).
    virtual void HandleRoomList(gloox::MUCRoom* room, const gloox::Disco::ItemList& items)
    {
        (void)room;
        (void)items;
    }
    // Items of a chat room: its members (each item's name a user id).
    virtual void HandleRoomMemberList(gloox::MUCRoom* room, const gloox::Disco::ItemList& items)
    {
        (void)room;
        (void)items;
    }
    // The answer of RequestUniqueRoomName; also readable as room->name().
    virtual void HandleRoomNameReturn(gloox::MUCRoom* room, const std::string& name)
    {
        (void)room;
        (void)name;
    }
};
