#pragma once

#include <gloox/mucroomconfighandler.h>

#include <string>

namespace gloox {
class MUCRoom;
}

// The configuration handler of the extended client.
class HVMUCRoomConfigHandler : public gloox::MUCRoomConfigHandler
{
public:
    ~HVMUCRoomConfigHandler() override = default;

    // The server answered Join: success when our own presence came back,
    // false on an error presence. On success the caller asks for the
    // configuration form of a new room.
    virtual void OnRequestRoomResult(gloox::MUCRoom* room, bool success, const std::string& name) = 0;
    // The configuration of a new room was accepted (or refused): the room now
    // exists.
    virtual void OnCreateRoomResult(gloox::MUCRoom* room, bool success) = 0;
};
