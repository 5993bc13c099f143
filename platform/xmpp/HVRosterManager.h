/*
 * Declares one object that serves as both roster listener and vCard handler and feeds the context
 * service. The stock subscription callbacks without the extra texts are final in HVRosterListener
 * and forward to the longer overloads overridden here, so both forms end in the same method.
 * Registration with the roster manager spans the object's lifetime, from constructor to
 * destructor.
 */
#pragma once

#include "HVRosterListener.h"

#include <gloox/vcardhandler.h>

class HVImAccount;

// Turns the roster and vCards into users and presence for the context
// service. The account does not attach one by default.
class HVRosterManager : public HVRosterListener, public gloox::VCardHandler
{
public:
    // The client and its roster manager should exist by now: when either is missing nothing is
    // registered, and no later step makes up for it.
    explicit HVRosterManager(HVImAccount* account);
    HVRosterManager(const HVRosterManager& other) = default;
    HVRosterManager& operator=(const HVRosterManager& other) = default;
    ~HVRosterManager() override;

    void handleItemAdded(const gloox::JID& jid) override;
    void handleItemSubscribed(const gloox::JID& jid, const std::string& text) override;
    void handleItemRemoved(const gloox::JID& jid) override;
    void handleItemUpdated(const gloox::JID& jid) override;
    void handleItemUnsubscribed(const gloox::JID& jid) override;
    void handleRoster(const gloox::Roster& roster) override;
    void handleRosterPresence(const gloox::RosterItem& item, const std::string& resource,
                              gloox::Presence::PresenceType presence, const std::string& msg) override;
    void handleSelfPresence(const gloox::RosterItem& item, const std::string& resource,
                            gloox::Presence::PresenceType presence, const std::string& msg) override;
    bool handleSubscriptionRequest(const gloox::JID& jid, const std::string& msg, const std::string& nick,
                                   const std::string& group) override;
    bool handleUnsubscriptionRequest(const gloox::JID& jid, const std::string& msg) override;
    void handleNonrosterPresence(const gloox::Presence& presence) override;
    void handleRosterError(const gloox::IQ& iq) override;

    // A null vcard or a jid without an id is dropped without an update.
    void handleVCard(const gloox::JID& jid, const gloox::VCard* vcard) override;
    void handleVCardResult(gloox::VCardHandler::VCardContext context, const gloox::JID& jid,
                           gloox::StanzaError se = gloox::StanzaErrorUndefined) override;

private:
    // Not owned. It may be null, which is tested before each use.
    HVImAccount* m_account = nullptr;
};
