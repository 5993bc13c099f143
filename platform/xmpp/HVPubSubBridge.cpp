#include "HVPubSubBridge.h"

#include "HVMessageHandler.h"

#include <gloox/clientbase.h>
#include <gloox/delayeddelivery.h>
#include <gloox/message.h>
#include <gloox/pubsubevent.h>

void HVPubSubBridge::registerWith(gloox::ClientBase* client)
{
    if (!client)
        return;
    client->registerStanzaExtension(new gloox::PubSub::Event());
    client->registerStanzaExtension(new gloox::DelayedDelivery());
}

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
        handler->handleEvent(op->payload, stamp.c_str());
        ++count;
    }
    return count;
}
