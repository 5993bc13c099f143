#pragma once

#include <gloox/stanzaextension.h>
#include <gloox/tag.h>

#include <string>

// The service's stable id of the occupant who sent a room message
// (<occupant-id xmlns="urn:xmpp:occupant-id:0" id="…"/>). The service puts it
// on every occupant's message and removes any the occupant wrote: a message
// without it comes from the room itself.
class HVOccupantId final : public gloox::StanzaExtension
{
public:
    static constexpr int kType = 104;
    static constexpr auto kXmlns = "urn:xmpp:occupant-id:0";

    explicit HVOccupantId(const gloox::Tag* tag = nullptr)
        : gloox::StanzaExtension(kType)
    {
        if (tag)
            m_id = tag->findAttribute("id");
    }

    const std::string& filterString() const override
    {
        static const std::string filter = "/message/occupant-id";
        return filter;
    }
    gloox::StanzaExtension* newInstance(const gloox::Tag* tag) const override
    {
        // The namespace is compared here: a condition in the filter costs
        // more for every stanza.
        return tag && tag->findAttribute("xmlns") == kXmlns ? new HVOccupantId(tag) : nullptr;
    }
    // Received only, never sent.
    gloox::Tag* tag() const override { return nullptr; }
    gloox::StanzaExtension* clone() const override { return new HVOccupantId(*this); }

    const std::string& id() const { return m_id; }

private:
    std::string m_id;
};
