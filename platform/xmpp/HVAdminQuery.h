#pragma once

#include <gloox/gloox.h>
#include <gloox/stanzaextension.h>
#include <gloox/tag.h>

#include <string>
#include <utility>

// A muc#admin query with one item, for sending only. With a bare JID it
// changes that user's affiliation, also of a user who is not in the room at
// the moment; without one it asks for the room's list of that affiliation.
class HVAdminQuery final : public gloox::StanzaExtension
{
public:
    explicit HVAdminQuery(std::string affiliation, std::string jid = std::string())
        : gloox::StanzaExtension(gloox::ExtUser + 61)
        , m_affiliation(std::move(affiliation))
        , m_jid(std::move(jid))
    {
    }
    const std::string& filterString() const override
    {
        static const std::string none;
        return none;
    }
    gloox::StanzaExtension* newInstance(const gloox::Tag*) const override { return nullptr; }
    gloox::Tag* tag() const override
    {
        auto* query = new gloox::Tag("query");
        query->setXmlns(gloox::XMLNS_MUC_ADMIN);
        auto* item = new gloox::Tag(query, "item");
        if (!m_jid.empty())
            item->addAttribute("jid", m_jid);
        item->addAttribute("affiliation", m_affiliation);
        return query;
    }
    gloox::StanzaExtension* clone() const override { return new HVAdminQuery(*this); }

private:
    std::string m_affiliation;
    std::string m_jid;
};
