#pragma once

#include <gloox/stanzaextension.h>

#include <memory>
#include <string>
#include <vector>

namespace gloox {
class ClientBase;
class Tag;
}

// gloox matches every received stanza against the filter text of each
// registered extension and parses that text anew every time; a namespace
// condition such as [@xmlns='urn:xmpp:delay'] costs several times a bare
// element path. This prototype stands in for one of gloox's: its filter names
// the elements only, and the namespaces are compared here, for the few
// elements that match. What it makes is the wrapped prototype's own
// extension, so readers find the type they expect.
class HVLeanFilter final : public gloox::StanzaExtension
{
public:
    // A child element of a stanza that the wrapped prototype parses.
    struct Element
    {
        std::string stanza; // "message", "presence" or "iq"
        std::string name;
        std::string xmlns;
    };

    // Takes the prototype; the extension type is the prototype's.
    HVLeanFilter(gloox::StanzaExtension* prototype, std::vector<Element> elements);

    // Stand-ins for gloox's prototypes of delay stamps and of the multi-user
    // chat elements of messages and presence.
    static std::vector<std::unique_ptr<gloox::StanzaExtension>> standIns();
    // Registers the stand-ins in place of gloox's own. gloox registers its
    // own again with every room object it makes: call again after making one.
    static void registerWith(gloox::ClientBase* client);

    const std::string& filterString() const override { return m_filter; }
    gloox::StanzaExtension* newInstance(const gloox::Tag* tag) const override;
    // A prototype only: nothing is ever sent with it.
    gloox::Tag* tag() const override { return nullptr; }
    gloox::StanzaExtension* clone() const override { return new HVLeanFilter(*this); }

private:
    std::shared_ptr<const gloox::StanzaExtension> m_prototype;
    std::vector<Element> m_elements;
    std::string m_filter;
};
