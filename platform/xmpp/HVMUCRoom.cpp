#include "HVMUCRoom.h"

#include "HVAdminQuery.h"
#include "HVLeanFilter.h"
#include "HVMUCRoomConfigHandler.h"
#include "HVMUCRoomHandler.h"
#include "HVUniqueName.h"

#include <gloox/clientbase.h>
#include <gloox/disco.h>
#include <gloox/iq.h>
#include <gloox/stanzaextension.h>
#include <gloox/tag.h>

namespace {

// Above every MUCOperation, which the base class uses as IQ contexts.
constexpr int kUniqueNameContext = 1000;
// EnsureGroupMembers asks for the lists itself: gloox would hand their
// answers to the room manager rather than to the room.
constexpr int kAffiliationListContext = 1001;

// Whoever is on one of these lists is a member already, or more.
constexpr const char* kAffiliationLists[] = { "member", "admin", "owner" };

} // namespace

// The room's disco handler base is private, so item queries get their own.
class HVMUCRoom::ItemsQuery final : public gloox::DiscoHandler
{
public:
    explicit ItemsQuery(HVMUCRoom* room)
        : m_room(room)
    {
    }
    void handleDiscoInfo(const gloox::JID&, const gloox::Disco::Info&, int) override { }
    void handleDiscoItems(const gloox::JID&, const gloox::Disco::Items& items, int) override
    {
        m_room->reportItems(items.items());
    }
    void handleDiscoError(const gloox::JID&, const gloox::Error*, int) override
    {
        m_room->reportItems(gloox::Disco::ItemList());
    }

private:
    HVMUCRoom* m_room;
};

HVMUCRoom::HVMUCRoom(
    gloox::ClientBase* parent, const gloox::JID& nick, gloox::MUCRoomHandler* mrh, gloox::MUCRoomConfigHandler* mrch)
    : gloox::MUCRoom(parent, nick, mrh, mrch)
    , m_itemsQuery(std::make_unique<ItemsQuery>(this))
    , m_handler(mrh)
    , m_configHandler(dynamic_cast<HVMUCRoomConfigHandler*>(mrch))
{
    if (m_parent) {
        // gloox's room has just registered its own delay and room prototypes.
        HVLeanFilter::registerWith(m_parent);
    }
}

HVMUCRoom::~HVMUCRoom()
{
    if (m_parent) {
        m_parent->removeIDHandler(this);
        m_parent->disco()->removeDiscoHandler(m_itemsQuery.get());
    }
}

void HVMUCRoom::Join(gloox::Presence::PresenceType type)
{
    m_joinPending = true;
    // gloox sends nothing for a room it counts as entered.
    if (!m_joined)
        m_occupantsIn = false;
    join(type);
}

void HVMUCRoom::streamEnded()
{
    m_joinPending = false;
    // Lists asked on the old stream are never answered.
    m_pendingLists = 0;
    m_wantedMembers.clear();
    // gloox keeps a room entered across streams and would send no join on
    // the next one, while the server refuses every line of an occupant it no
    // longer has. Its leave writes nothing on a closed stream; it drops the
    // room's presence handler and message session, which a join makes anew.
    if (m_joined)
        leave();
}

void HVMUCRoom::AddGroupMember(const std::list<std::string>& jids)
{
    // The own user made the room and owns it; listing it as a member would
    // ask the service to demote its owner, which refuses the whole list.
    std::list<std::string> others;
    const std::string self = m_parent ? m_parent->jid().bare() : std::string();
    for (const std::string& jid : jids) {
        if (jid != self)
            others.push_back(jid);
    }
    storeMembers(others, gloox::AffiliationMember);
}

void HVMUCRoom::EnsureGroupMembers(const std::list<std::string>& jids)
{
    // One reconciliation at a time: a second while the first is asking
    // stores as before.
    if (!m_parent || m_pendingLists > 0) {
        AddGroupMember(jids);
        return;
    }
    m_wantedMembers = jids;
    m_affiliated.clear();
    m_listRefused = false;
    for (const char* affiliation : kAffiliationLists) {
        gloox::IQ iq(gloox::IQ::Get, gloox::JID(m_nick.bare()), m_parent->getID());
        iq.addExtension(new HVAdminQuery(affiliation));
        ++m_pendingLists;
        m_parent->send(iq, this, kAffiliationListContext);
    }
}

void HVMUCRoom::takeAffiliationList(const gloox::IQ& iq)
{
    if (iq.subtype() != gloox::IQ::Result) {
        m_listRefused = true;
    } else if (const gloox::StanzaExtension* query = iq.findExtension(gloox::ExtMUCAdmin)) {
        const std::unique_ptr<gloox::Tag> tag(query->tag());
        for (const gloox::Tag* item : tag->findChildren("item")) {
            const std::string jid = gloox::JID(item->findAttribute("jid")).bare();
            if (!jid.empty())
                m_affiliated.insert(jid);
        }
    }
    if (--m_pendingLists > 0)
        return;
    std::list<std::string> missing;
    for (const std::string& jid : m_wantedMembers) {
        if (m_listRefused || !m_affiliated.count(jid))
            missing.push_back(jid);
    }
    m_wantedMembers.clear();
    m_affiliated.clear();
    AddGroupMember(missing);
    // Nothing to store: the change is over as it is.
    if (m_pendingStores == 0 && m_configHandler)
        m_configHandler->handleMUCConfigResult(this, true, gloox::StoreMemberList);
}

void HVMUCRoom::ExitFromGroup(const std::list<std::string>& jids)
{
    storeMembers(jids, gloox::AffiliationNone);
}

void HVMUCRoom::storeMembers(const std::list<std::string>& jids, gloox::MUCRoomAffiliation affiliation)
{
    // One request per user: the service takes only the first item of a
    // request. The handler hears once, when the last answer is in.
    for (const std::string& jid : jids) {
        if (jid.empty())
            continue;
        ++m_pendingStores;
        storeList({gloox::MUCListItem(gloox::JID(jid), gloox::RoleInvalid, affiliation, std::string())},
                  gloox::StoreMemberList);
    }
}

void HVMUCRoom::getRoomItems()
{
    if (!m_parent)
        return;
    const gloox::JID target(name().empty() ? m_nick.server() : m_nick.bare());
    m_parent->disco()->getDiscoItems(target, std::string(), m_itemsQuery.get(), gloox::GetRoomItems);
}

void HVMUCRoom::RequestUniqueRoomName()
{
    if (!m_parent)
        return;
    gloox::IQ iq(gloox::IQ::Get, gloox::JID(m_nick.server()), m_parent->getID());
    iq.addExtension(new HVUniqueName());
    m_parent->send(iq, this, kUniqueNameContext);
}

void HVMUCRoom::handlePresence(const gloox::Presence& presence)
{
    gloox::MUCRoom::handlePresence(presence);
    if (presence.from().bare() != m_nick.bare())
        return;
    const bool own = presence.from().resource() == m_nick.resource();
    if (own && presence.subtype() != gloox::Presence::Error)
        m_occupantsIn = true;
    if (!m_joinPending)
        return;
    if (presence.subtype() == gloox::Presence::Error) {
        m_joinPending = false;
        if (m_configHandler)
            m_configHandler->OnRequestRoomResult(this, false, name());
    } else if (own) {
        m_joinPending = false;
        if (m_configHandler)
            m_configHandler->OnRequestRoomResult(this, true, name());
    }
}

void HVMUCRoom::handleIqID(const gloox::IQ& iq, int context)
{
    if (context == kUniqueNameContext) {
        const auto* unique = iq.findExtension<HVUniqueName>(HVUniqueName::kType);
        if (iq.subtype() == gloox::IQ::Result && unique && !unique->name().empty()) {
            // The service may answer with a bare node or a full room address.
            const gloox::JID answer(unique->name());
            setName(answer.username().empty() ? unique->name() : answer.username());
            if (auto* handler = dynamic_cast<HVMUCRoomHandler*>(m_handler))
                handler->HandleRoomNameReturn(this, name());
        }
        return;
    }
    if (context == kAffiliationListContext) {
        if (m_pendingLists > 0)
            takeAffiliationList(iq);
        return;
    }
    if (context == gloox::StoreMemberList && m_pendingStores > 0) {
        m_storeFailed = m_storeFailed || iq.subtype() != gloox::IQ::Result;
        if (--m_pendingStores > 0)
            return;
        const bool success = !m_storeFailed;
        m_storeFailed = false;
        if (m_configHandler)
            m_configHandler->handleMUCConfigResult(this, success, gloox::StoreMemberList);
        else
            gloox::MUCRoom::handleIqID(iq, context);
        return;
    }
    gloox::MUCRoom::handleIqID(iq, context);
    if (m_configHandler && (context == gloox::SendRoomConfig || context == gloox::CreateInstantRoom))
        m_configHandler->OnCreateRoomResult(this, iq.subtype() == gloox::IQ::Result);
}

void HVMUCRoom::reportItems(const gloox::Disco::ItemList& items)
{
    if (!m_handler)
        return;
    m_handler->handleMUCItems(this, items);
    if (auto* handler = dynamic_cast<HVMUCRoomHandler*>(m_handler)) {
        if (name().empty())
            handler->HandleRoomList(this, items);
        else
            handler->HandleRoomMemberList(this, items);
    }
}
