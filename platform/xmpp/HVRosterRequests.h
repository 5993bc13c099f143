#pragma once

#include <string>

namespace gloox {
class ClientBase;
class JID;
class RosterManager;
}

// Friend requests of the extended client, over the stock roster manager: the
// request carries the text as presence status and the own name as XEP-0172
// nickname.
class HVRosterRequests final
{
public:
    // Puts jid on the roster and asks for its presence.
    static void SendAddRosterRequest(gloox::ClientBase* client, gloox::RosterManager* roster, const gloox::JID& jid,
        const std::string& ownName, const std::string& text);
    // Sent after RosterManager::ackSubscriptionRequest: an accepted request is
    // answered with a request in turn, so that both sides see each other.
    static void SendAckSubscriptionRequest(
        gloox::ClientBase* client, const gloox::JID& jid, bool accept, const std::string& ownName);
};
