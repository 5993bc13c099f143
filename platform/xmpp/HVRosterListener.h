#pragma once

#include <gloox/rosterlistener.h>

#include <string>

// The roster listener of the extended client: subscription callbacks carry
// the texts of the request. The stock callbacks forward to them.
class HVRosterListener : public gloox::RosterListener
{
public:
    ~HVRosterListener() override = default;

    // text: the status text of the approval ("" when none).
    virtual void handleItemSubscribed(const gloox::JID& jid, const std::string& text) = 0;
    // msg: the request text; nick: the requester's name; group: reserved ("").
    virtual bool handleSubscriptionRequest(
        const gloox::JID& jid, const std::string& msg, const std::string& nick, const std::string& group)
        = 0;

    void handleItemSubscribed(const gloox::JID& jid) final { handleItemSubscribed(jid, std::string()); }
    bool handleSubscriptionRequest(const gloox::JID& jid, const std::string& msg) final
    {
        return handleSubscriptionRequest(jid, msg, std::string(), std::string());
    }
};
