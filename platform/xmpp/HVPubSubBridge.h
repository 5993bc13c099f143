#pragma once

namespace gloox {
class Message;
}
class HVMessageHandler;

// Hands the items of a publish-subscribe event message to a message handler,
// each as the event element it arrived in: the codec reads "event" ->
// "items" -> "item" -> "content".
class HVPubSubBridge final
{
public:
    // Calls handler->handleEvent once per published <item>, with an <event>
    // element holding the <items> (and its node) with that one item;
    // retractions are skipped. Returns the number of items handed over.
    static int deliver(const gloox::Message& msg, HVMessageHandler* handler);
};
