#include "HVLeanFilter.h"

#include <gloox/clientbase.h>
#include <gloox/delayeddelivery.h>
#include <gloox/gloox.h>
#include <gloox/mucroom.h>
#include <gloox/tag.h>

#include <set>

HVLeanFilter::HVLeanFilter(gloox::StanzaExtension* prototype, std::vector<Element> elements)
    : gloox::StanzaExtension(prototype ? prototype->extensionType() : gloox::ExtNone)
    , m_prototype(prototype)
    , m_elements(std::move(elements))
{
    // Two namespaces of one element share its path.
    std::set<std::string> paths;
    for (const Element& element : m_elements) {
        std::string path = "/" + element.stanza + "/" + element.name;
        if (!paths.insert(path).second)
            continue;
        if (!m_filter.empty())
            m_filter += '|';
        m_filter += path;
    }
}

std::vector<std::unique_ptr<gloox::StanzaExtension>> HVLeanFilter::standIns()
{
    using Element = HVLeanFilter::Element;
    std::vector<std::unique_ptr<gloox::StanzaExtension>> all;
    all.emplace_back(new HVLeanFilter(new gloox::DelayedDelivery(),
        { Element { "presence", "delay", gloox::XMLNS_DELAY }, Element { "message", "delay", gloox::XMLNS_DELAY },
            Element { "presence", "x", gloox::XMLNS_X_DELAY }, Element { "message", "x", gloox::XMLNS_X_DELAY } }));
    all.emplace_back(new HVLeanFilter(new gloox::MUCRoom::MUCUser(),
        { Element { "presence", "x", gloox::XMLNS_MUC_USER }, Element { "message", "x", gloox::XMLNS_MUC_USER } }));
    all.emplace_back(new HVLeanFilter(new gloox::MUCRoom::MUC(), { Element { "presence", "x", gloox::XMLNS_MUC } }));
    return all;
}

void HVLeanFilter::registerWith(gloox::ClientBase* client)
{
    if (!client)
        return;
    // Each replaces the registered prototype of its extension type.
    for (std::unique_ptr<gloox::StanzaExtension>& standIn : standIns())
        client->registerStanzaExtension(standIn.release());
}

gloox::StanzaExtension* HVLeanFilter::newInstance(const gloox::Tag* tag) const
{
    if (!tag || !tag->parent() || !m_prototype)
        return nullptr;
    for (const Element& element : m_elements) {
        // The attribute itself, as the filter conditions of gloox compare it.
        if (tag->name() == element.name && tag->parent()->name() == element.stanza
            && tag->findAttribute("xmlns") == element.xmlns)
            return m_prototype->newInstance(tag);
    }
    return nullptr;
}
