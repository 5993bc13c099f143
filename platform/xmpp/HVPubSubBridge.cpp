/*
 * Splits one publish-subscribe message into a handler call per published item, all with the
 * message's delay stamp, or an empty one if it was not delayed. Publish, retract, publish gives
 * two calls and returns 2.
 */
#include "HVPubSubBridge.h"

#include "HVMessageHandler.h"

#include <gloox/delayeddelivery.h>
#include <gloox/message.h>
#include <gloox/pubsubevent.h>
#include <gloox/tag.h>

int HVPubSubBridge::deliver(const gloox::Message& msg, HVMessageHandler* handler)
{
    if (!handler)
        return 0;
    const auto* event = msg.findExtension<gloox::PubSub::Event>(gloox::ExtPubSubEvent);
    if (!event)
        return 0;
    const gloox::DelayedDelivery* delay = msg.when();
    const std::string stamp = delay ? delay->stamp() : std::string();
    int count = 0;
    for (const gloox::PubSub::Event::ItemOperation* op : event->items()) {
        if (!op || op->retract || !op->payload)
            continue;
        // One event element per item: the hash keeps the last child only.
        gloox::Tag wire("event");
        wire.setXmlns(gloox::XMLNS_PUBSUB_EVENT);
        auto* items = new gloox::Tag(&wire, "items");
        items->addAttribute("node", event->node());
        // The wire tag frees its whole tree after each pass, so it takes a clone; the payload
        // stays the message's.
        items->addChild(op->payload->clone());
        handler->handleEvent(&wire, stamp.c_str());
        ++count;
    }
    return count;
}
