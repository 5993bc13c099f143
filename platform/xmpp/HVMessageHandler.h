#pragma once

#include <gloox/messagehandler.h>

namespace gloox {
class Tag;
}

// A message handler that also takes publish-subscribe pushes (see
// HVPubSubBridge): event is the push's <event> element holding one published
// <item> (event / items / item, as on the wire), delay the push's delay stamp
// ("" when it has none). Called on the connection thread.
class HVMessageHandler : public gloox::MessageHandler
{
public:
    ~HVMessageHandler() override = default;

    virtual void handleEvent(const gloox::Tag* event, const char* delay) = 0;
};
