#include "HVLeanFilter.h"

#include "HVAmpReport.h"
#include "HVOccupantId.h"
#include "HVRoommates.h"
#include "HVStamp.h"

#include <gloox/carbons.h>
#include <gloox/clientbase.h>
#include <gloox/delayeddelivery.h>
#include <gloox/error.h>
#include <gloox/gloox.h>
#include <gloox/mucroom.h>
#include <gloox/pubsubevent.h>
#include <gloox/softwareversion.h>
#include <gloox/tag.h>

#include <algorithm>

HVLeanFilter::HVLeanFilter()
    : gloox::StanzaExtension(kType)
{
}

void HVLeanFilter::add(gloox::StanzaExtension* prototype, std::vector<Element> elements)
{
    const std::shared_ptr<const gloox::StanzaExtension> shared(prototype);
    for (Element& element : elements)
        m_entries.push_back(Entry { std::move(element), shared });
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
