#pragma once

#include <gloox/messagehandler.h>

namespace gloox {
class Tag;
}

// A message handler that also takes publish-subscribe pushes (see
// HVPubSubBridge): item is the pushed <item> element, delay the push's delay
// stamp ("" when it has none). Called on the connection thread.
class HVMessageHandler : public gloox::MessageHandler
{
public:
    ~HVMessageHandler() override = default;

    virtual void handleEvent(const gloox::Tag* item, const char* delay) = 0;
};
