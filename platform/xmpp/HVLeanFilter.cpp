#include "HVLeanFilter.h"

#include "HVAmpReport.h"
#include "HVOccupantId.h"
#include "HVRoommates.h"
#include "HVStamp.h"
#include "HVUniqueName.h"

#include <gloox/carbons.h>
#include <gloox/client.h>
#include <gloox/clientbase.h>
#include <gloox/delayeddelivery.h>
#include <gloox/error.h>
#include <gloox/gloox.h>
#include <gloox/iq.h>
#include <gloox/iqhandler.h>
#include <gloox/mucroom.h>
#include <gloox/pubsubevent.h>
#include <gloox/softwareversion.h>
#include <gloox/tag.h>

#include <algorithm>
#include <map>

namespace {

// The iq elements whose prototypes gloox keeps to itself: their constructors
// are private or their headers not installed.
struct IqElement
{
    int type;
    std::vector<HVLeanFilter::Element> elements;
};

const std::vector<IqElement>& iqElements()
{
    using gloox::XMLNS_STREAM_BIND;
    static const std::vector<IqElement> elements {
        { gloox::ExtResourceBind, { { "iq", "bind", XMLNS_STREAM_BIND }, { "iq", "unbind", XMLNS_STREAM_BIND } } },
        { gloox::ExtPing, { { "iq", "ping", gloox::XMLNS_XMPP_PING } } },
        { gloox::ExtDiscoInfo, { { "iq", "query", gloox::XMLNS_DISCO_INFO } } },
        { gloox::ExtDiscoItems, { { "iq", "query", gloox::XMLNS_DISCO_ITEMS } } },
        { gloox::ExtMUCOwner, { { "iq", "query", gloox::XMLNS_MUC_OWNER } } },
        { gloox::ExtMUCAdmin, { { "iq", "query", gloox::XMLNS_MUC_ADMIN } } },
    };
    return elements;
}

// Takes a copy of each extension of an iq nobody waits for.
class PrototypeCatcher final : public gloox::IqHandler
{
public:
    bool handleIq(const gloox::IQ& iq) override
    {
        for (const gloox::StanzaExtension* ext : iq.extensions()) {
            if (!caught.count(ext->extensionType()))
                caught.emplace(ext->extensionType(), std::shared_ptr<const gloox::StanzaExtension>(ext->clone()));
        }
        return true;
    }
    void handleIqID(const gloox::IQ&, int) override { }

    std::map<int, std::shared_ptr<const gloox::StanzaExtension>> caught;
};

// A copy of each of those prototypes, taken once from what a client that
// never connects makes of one iq holding an element of each. A type gloox
// did not parse there is left to gloox's own prototype.
std::map<int, std::shared_ptr<const gloox::StanzaExtension>> catchIqPrototypes()
{
    gloox::Client client(std::string("prototypes.invalid"));
    // A room object registers the room owner and admin prototypes.
    { gloox::MUCRoom room(&client, gloox::JID("room@prototypes.invalid/n"), nullptr, nullptr); }
    PrototypeCatcher catcher;
    for (const IqElement& element : iqElements())
        client.registerIqHandler(&catcher, element.type);
    gloox::Tag iq("iq");
    iq.addAttribute("type", "result");
    iq.addAttribute("id", "prototypes");
    for (const IqElement& element : iqElements()) {
        const HVLeanFilter::Element& first = element.elements.front();
        (new gloox::Tag(&iq, first.name))->setXmlns(first.xmlns);
    }
    client.handleTag(&iq);
    for (const IqElement& element : iqElements())
        client.removeIqHandler(&catcher, element.type);
    return catcher.caught;
}

} // namespace

HVLeanFilter::HVLeanFilter()
    : gloox::StanzaExtension(kType)
{
}

void HVLeanFilter::add(gloox::StanzaExtension* prototype, std::vector<Element> elements)
{
    add(std::shared_ptr<const gloox::StanzaExtension>(prototype), std::move(elements));
}

void HVLeanFilter::add(std::shared_ptr<const gloox::StanzaExtension> prototype, std::vector<Element> elements)
{
    for (Element& element : elements)
        m_entries.push_back(Entry { std::move(element), prototype });
}

std::vector<int> HVLeanFilter::types() const
{
    std::vector<int> types;
    for (const Entry& entry : m_entries) {
        if (std::find(types.begin(), types.end(), entry.prototype->extensionType()) == types.end())
            types.push_back(entry.prototype->extensionType());
    }
    return types;
}

std::unique_ptr<HVLeanFilter> HVLeanFilter::standIn()
{
    using gloox::XMLNS_DELAY;
    using gloox::XMLNS_X_DELAY;
    auto filter = std::make_unique<HVLeanFilter>();
    filter->add(new gloox::DelayedDelivery(),
        { { "presence", "delay", XMLNS_DELAY }, { "message", "delay", XMLNS_DELAY },
            { "presence", "x", XMLNS_X_DELAY }, { "message", "x", XMLNS_X_DELAY } });
    filter->add(new gloox::MUCRoom::MUCUser(),
        { { "presence", "x", gloox::XMLNS_MUC_USER }, { "message", "x", gloox::XMLNS_MUC_USER } });
    filter->add(new gloox::MUCRoom::MUC(), { { "presence", "x", gloox::XMLNS_MUC } });
    // Every element of its namespace: received, sent, private.
    filter->add(new gloox::Carbons(), { { "message", "", gloox::XMLNS_MESSAGE_CARBONS } });
    filter->add(new gloox::PubSub::Event(), { { "message", "event", gloox::XMLNS_PUBSUB_EVENT } });
    filter->add(new gloox::Error(), { { "iq", "error", "" }, { "message", "error", "" }, { "presence", "error", "" } });
    filter->add(new gloox::SoftwareVersion(), { { "iq", "query", gloox::XMLNS_VERSION } });
    filter->add(new HVAmpReport(), { { "message", "amp", HVAmpReport::kXmlns } });
    // A sender may put in a stamp and member list of his own.
    filter->add(new HVStamp(), { { "message", HVStamp::kElement, "", true } });
    filter->add(new HVRoommates(), { { "message", HVRoommates::kElement, "", true } });
    filter->add(new HVOccupantId(), { { "message", "occupant-id", HVOccupantId::kXmlns } });
    filter->add(new HVUniqueName(), { { "iq", "unique", HVUniqueName::kXmlns } });
    static const std::map<int, std::shared_ptr<const gloox::StanzaExtension>> caught = catchIqPrototypes();
    for (const IqElement& element : iqElements()) {
        const auto found = caught.find(element.type);
        if (found != caught.end())
            filter->add(found->second, element.elements);
    }
    return filter;
}

void HVLeanFilter::registerWith(gloox::ClientBase* client)
{
    if (!client)
        return;
    std::unique_ptr<HVLeanFilter> filter = standIn();
    const std::vector<int> served = filter->types();
    // Replaces the stand-in registered before, which has the same type.
    client->registerStanzaExtension(filter.release());
    for (int type : served)
        client->removeStanzaExtension(type);
}

const std::string& HVLeanFilter::filterString() const
{
    // Each child of the stanza: two plain steps, the cheapest text gloox parses.
    static const std::string filter = "/*/*";
    return filter;
}

gloox::StanzaExtension* HVLeanFilter::newInstance(const gloox::Tag* tag) const
{
    const gloox::Tag* stanza = tag ? tag->parent() : nullptr;
    if (!stanza)
        return nullptr;
    // A new stanza begins (it may sit where the last one was freed).
    if (stanza->children().front() == tag) {
        m_delayLookedUp = nullptr;
        m_lastLookedUp = nullptr;
    }
    const std::string& name = tag->name();
    // The attribute itself, as the filter conditions of gloox compare it.
    const std::string& xmlns = tag->findAttribute("xmlns");
    for (const Entry& entry : m_entries) {
        const Element& element = entry.element;
        if ((!element.name.empty() && element.name != name) || element.stanza != stanza->name()
            || (!element.xmlns.empty() && element.xmlns != xmlns))
            continue;
        // gloox's delay prototype lists <delay/> before the older <x/> form
        // and readers take the first: a stanza with both keeps the newer.
        if (name == "x" && xmlns == gloox::XMLNS_X_DELAY && hasNewerDelay(stanza))
            return nullptr;
        if (element.lastOnly && !isLastOfItsName(stanza, tag))
            return nullptr;
        return entry.prototype->newInstance(tag);
    }
    return nullptr;
}

bool HVLeanFilter::hasNewerDelay(const gloox::Tag* stanza) const
{
    if (m_delayLookedUp != stanza) {
        m_delayLookedUp = stanza;
        m_newerDelay = stanza->hasChild("delay", "xmlns", gloox::XMLNS_DELAY);
    }
    return m_newerDelay;
}

bool HVLeanFilter::isLastOfItsName(const gloox::Tag* stanza, const gloox::Tag* tag) const
{
    if (m_lastLookedUp != stanza) {
        m_lastLookedUp = stanza;
        m_lastOfName.clear();
    }
    const std::string& name = tag->name();
    for (const auto& [known, last] : m_lastOfName) {
        if (known == name)
            return last == tag;
    }
    const gloox::TagList& children = stanza->children();
    const auto last = std::find_if(children.rbegin(), children.rend(), [&](const gloox::Tag* child) { return child->name() == name; });
    m_lastOfName.emplace_back(name, last == children.rend() ? nullptr : *last);
    return m_lastOfName.back().second == tag;
}
