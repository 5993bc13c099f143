#pragma once

#include <gloox/stanzaextension.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace gloox {
class ClientBase;
class Tag;
}

// gloox matches every received stanza against the filter text of each
// registered extension and parses that text anew every time: each prototype
// costs a few microseconds per stanza, more with a namespace condition such
// as [@xmlns='urn:xmpp:delay'], whether or not the stanza has its element.
// This one prototype stands in for many of them: its filter takes each child
// of a stanza, and a table of stanza, element and namespace picks the
// prototype that parses it. What it makes is that prototype's own extension,
// so readers find the type they expect.
class HVLeanFilter final : public gloox::StanzaExtension
{
public:
    static constexpr int kType = gloox::ExtUser + 70;

    // A child element of a stanza that a prototype parses; an empty name or
    // namespace stands for any. The server appends its own elements after
    // whatever the sender put in: of those only the last of its name counts.
    struct Element
    {
        std::string stanza; // "message", "presence" or "iq"
        std::string name;
        std::string xmlns;
        bool lastOnly = false;
    };

    HVLeanFilter();

    // Takes the prototype, which parses the elements given.
    void add(gloox::StanzaExtension* prototype, std::vector<Element> elements);
    // A prototype shared with other tables: newInstance() keeps no state.
    void add(std::shared_ptr<const gloox::StanzaExtension> prototype, std::vector<Element> elements);
    // The extension types made through the table.
    std::vector<int> types() const;

    // The client's table: delay stamps, the multi-user chat elements of
    // messages and presence, carbons, pubsub pushes, stanza errors, software
    // versions, the server's own message elements, and the iq elements of
    // resource binding, pings, service discovery, room owner and admin
    // queries and unique room names.
    static std::unique_ptr<HVLeanFilter> standIn();
    // Registers the stand-in and removes the prototypes it serves. gloox
    // registers its own delay and room prototypes again with every room
    // object it makes: call again after making one.
    static void registerWith(gloox::ClientBase* client);

    const std::string& filterString() const override;
    gloox::StanzaExtension* newInstance(const gloox::Tag* tag) const override;
    // A prototype only: nothing is ever sent with it.
    gloox::Tag* tag() const override { return nullptr; }
    gloox::StanzaExtension* clone() const override { return new HVLeanFilter(*this); }

private:
    struct Entry
    {
        Element element;
        std::shared_ptr<const gloox::StanzaExtension> prototype;
    };
    // Whether the stanza has a <delay/> of the newer form, looked up once per
    // stanza: a hostile stanza of thousands of older stamps would otherwise
    // be scanned once for each of them. gloox hands over the children of
    // one stanza in order, from its first, on the stream's thread.
    bool hasNewerDelay(const gloox::Tag* stanza) const;
    // Whether tag is the stanza's last child of its name, looked up once per
    // stanza and name: thousands of forged copies cost one scan.
    bool isLastOfItsName(const gloox::Tag* stanza, const gloox::Tag* tag) const;

    std::vector<Entry> m_entries;
    mutable const gloox::Tag* m_delayLookedUp = nullptr;
    mutable bool m_newerDelay = false;
    mutable const gloox::Tag* m_lastLookedUp = nullptr;
    mutable std::vector<std::pair<std::string, const gloox::Tag*>> m_lastOfName;
};
