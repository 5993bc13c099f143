/*
 * Translates gloox's roster, presence and vCard callbacks into HVUser and HVMessage values and
 * hands them to the context service. The constructor enters the object as the roster manager's
 * listener and the destructor takes it out again. The service is looked up anew for each event it
 * is given, and while there is none the event is not delivered. Ids come from the bare address,
 * and a contact without a name goes by its id.
 */
#include "HVRosterManager.h"

#include "HVClient.h"
#include "HVImAccount.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVUser.h"
#include "HVUtils.h"
#include "IContextService.h"

#include <gloox/rostermanager.h>
#include <gloox/vcard.h>

namespace {

IContextService* context()
{
    return HVPlatform::instance()->getContextService();
}

// Empty while the context has no user of its own; the comparison in handleRoster then excludes
// nobody, as empty ids are skipped there on their own account.
QString ownId()
{
    IContextService* ctx = context();
    const HVUser* me = ctx ? ctx->GetMySelf() : nullptr;
    return me ? me->getID() : QString();
}

// The resource is cut off first, so "a@host/pc" and "a@host" lead to the same id.
QString idOf(const gloox::JID& jid)
{
    return HVUtils::getIdFromJid(QString::fromStdString(jid.bare()));
}

// Group names carry "org id|org name|short name".
void applyGroups(HVUser& user, const gloox::StringList& groups, bool nullShortName)
{
    for (const std::string& group : groups) {
        const QStringList parts = QString::fromStdString(group).split(QLatin1Char('|'));
        // Empty parts count, so "7|Sales|" is accepted with an empty short name while "Friends" is
        // skipped. When several groups fit, the last one wins.
        if (parts.size() != 3)
            continue;
        user.setOrgId(parts[0]);
        user.setOrgName(parts[1]);
        user.setOrgsName(nullShortName && parts[2] == QLatin1String("null") ? QString() : parts[2]);
    }
}

} // namespace

HVRosterManager::HVRosterManager(HVImAccount* account)
    : m_account(account)
{
    // With false, gloox handles subscription requests asynchronously: it ignores what the listener
    // returns and waits for ackSubscriptionRequest.
    if (m_account && m_account->getClient() && m_account->getClient()->rosterManager())
        m_account->getClient()->rosterManager()->registerRosterListener(this, false);
}

HVRosterManager::~HVRosterManager()
{
    // Without this the roster manager would go on calling a destroyed object. The account is
    // dereferenced here, so it has to outlive this one.
    if (m_account && m_account->getClient() && m_account->getClient()->rosterManager())
        m_account->getClient()->rosterManager()->removeRosterListener();
}

void HVRosterManager::handleRoster(const gloox::Roster& roster)
{
    const QString me = ownId();
    QList<HVUser> users;
    for (const auto& entry : roster) {
        const gloox::RosterItem* item = entry.second;
        // A friend is a contact subscribed in both directions; one-sided and pending entries stay
        // out of the list.
        if (!item || item->subscription() != gloox::S10nBoth)
            continue;
        const QString id = idOf(gloox::JID(item->jidJID().bare()));
        if (id.isEmpty() || id == me)
            continue;
        HVUser user;
        user.setID(id);
        const QString name = QString::fromStdString(item->name());
        user.setUserName(name.isEmpty() ? id : name);
        user.setFriend(true);
        applyGroups(user, item->groups(), false);
        users << user;
    }
    if (IContextService* ctx = context())
        ctx->OnBatchUser(users);
}

void HVRosterManager::handleItemAdded(const gloox::JID& jid)
{
    const QString id = QString::fromStdString(jid.username());
    if (id == ownId())
        return;
    HVClient* client = m_account ? m_account->getClient() : nullptr;
    if (client && client->rosterManager()) {
        HVUser user;
        user.setID(id);
        // The item may be missing; the user is then announced with the id as name and without
        // organisation data.
        const gloox::RosterItem* item = client->rosterManager()->getRosterItem(jid);
        const QString name = item ? QString::fromStdString(item->name()) : QString();
        user.setUserName(name.isEmpty() ? id : name);
        if (item)
            applyGroups(user, item->groups(), true);
        user.setFriend(true);
        if (IContextService* ctx = context())
            ctx->OnAddUser(user);
    }
    // Asked for even when there was no roster manager to announce the user from.
    if (m_account)
        m_account->fetchVcard(id);
}

void HVRosterManager::handleItemRemoved(const gloox::JID& jid)
{
    IContextService* ctx = context();
    if (!ctx)
        return;
    HVUser user;
    user.setID(QString::fromStdString(jid.username()));
    user.setFriend(false);
    // The stored user is the one that stops being a friend; the stand-in
    // still announces the removal of a user the context does not know.
    HVUser* stored = ctx->GetUser(user.getID());
    ctx->OnDelUser(stored ? stored : &user);
}

void HVRosterManager::handleItemSubscribed(const gloox::JID& jid, const std::string&)
{
    HVMessage notice;
    const QString sender = idOf(jid);
    notice.setSenderId(sender);
    notice.setTime(HVUtils::getCurrentTimestamp());
    // The fresh GUID keeps two notices from the same sender apart, even within one timestamp.
    notice.setID(QStringLiteral("%1_%2").arg(sender, HVUtils::createObjGuid()));
    if (IContextService* ctx = context())
        ctx->OnAddNotifyMessage(notice);
}

void HVRosterManager::handleRosterPresence(const gloox::RosterItem& item, const std::string& resource,
                                           gloox::Presence::PresenceType presence, const std::string&)
{
    const QString id = idOf(gloox::JID(item.jidJID().bare()));
    // Available alone counts as online. Away is reported with online false and also has the vCard
    // fetched again.
    const bool online = presence == gloox::Presence::Available;
    if (presence == gloox::Presence::Away && m_account)
        m_account->fetchVcard(id);
    if (IContextService* ctx = context())
        ctx->OnRosterPresence(online, id, QString::fromStdString(resource));
}

void HVRosterManager::handleVCard(const gloox::JID& jid, const gloox::VCard* vcard)
{
    const QString id = idOf(jid);
    if (!vcard || id.isEmpty())
        return;
    HVUser user;
    user.setID(id);
    const QString nick = QString::fromStdString(vcard->nickname());
    user.setUserName(nick.isEmpty() ? id : nick);
    user.setAvatar(QStringLiteral(":Resources/Chatview/default.png"));
    // The photo's value is passed on as the avatar's URL, not as image data; the picture set above
    // is the same for each user.
    user.setAvatarUrl(QString::fromStdString(vcard->photo().binval));
    if (IContextService* ctx = context())
        ctx->OnUpdateUser(user);
}

bool HVRosterManager::handleSubscriptionRequest(const gloox::JID&, const std::string&, const std::string&,
                                                const std::string&)
{
    // Neither accepts nor refuses: requests are registered as asynchronous, so gloox does not act
    // on this value.
    return false;
}

bool HVRosterManager::handleUnsubscriptionRequest(const gloox::JID&, const std::string&)
{
    return false;
}

// The interfaces declare these callbacks pure virtual, so they need bodies even though nothing is
// passed on from them.
void HVRosterManager::handleItemUpdated(const gloox::JID&) {}
void HVRosterManager::handleItemUnsubscribed(const gloox::JID&) {}
void HVRosterManager::handleSelfPresence(const gloox::RosterItem&, const std::string&, gloox::Presence::PresenceType,
                                         const std::string&)
{
}
void HVRosterManager::handleNonrosterPresence(const gloox::Presence&) {}
void HVRosterManager::handleRosterError(const gloox::IQ&) {}
void HVRosterManager::handleVCardResult(gloox::VCardHandler::VCardContext, const gloox::JID&, gloox::StanzaError) {}
