/*
 * Sends the presence subscriptions of a friendship: the first request together with a roster
 * entry, and the counter-request after an acceptance. Both go through requestPresence, which
 * addresses the bare JID.
 */
#include "HVRosterRequests.h"

#include <gloox/clientbase.h>
#include <gloox/jid.h>
#include <gloox/nickname.h>
#include <gloox/rostermanager.h>
#include <gloox/subscription.h>

namespace {

void requestPresence(
    gloox::ClientBase* client, const gloox::JID& jid, const std::string& ownName, const std::string& text)
{
    gloox::Subscription request(gloox::Subscription::Subscribe, jid.bareJID(), text);
    // The request takes ownership of the nickname and deletes it; an empty name adds no element.
    if (!ownName.empty())
        request.addExtension(new gloox::Nickname(ownName));
    client->send(request);
}

} // namespace

void HVRosterRequests::SendAddRosterRequest(gloox::ClientBase* client, gloox::RosterManager* roster,
    const gloox::JID& jid, const std::string& ownName, const std::string& text)
{
    if (!client || !roster || !jid)
        return;
    roster->add(jid.bareJID(), std::string(), gloox::StringList());
    requestPresence(client, jid, ownName, text);
}

void HVRosterRequests::SendAckSubscriptionRequest(
    gloox::ClientBase* client, const gloox::JID& jid, bool accept, const std::string& ownName)
{
    // A refusal sends nothing from here.
    if (!client || !jid || !accept)
        return;
    requestPresence(client, jid, ownName, std::string());
}
