#pragma once

#include <gloox/stanzaextension.h>
#include <gloox/tag.h>

#include <string>

// <unique xmlns='http://jabber.org/protocol/muc#unique'>name</unique>, as
// request (empty) and answer: a room name the service has not given out.
class HVUniqueName final : public gloox::StanzaExtension
{
public:
    static constexpr int kType = 103;
    static constexpr const char* kXmlns = "http://jabber.org/protocol/muc#unique";

    explicit HVUniqueName(const gloox::Tag* tag = nullptr)
        : gloox::StanzaExtension(kType)
    {
        if (tag)
            m_name = tag->cdata();
    }

    const std::string& name() const { return m_name; }

    // The namespace is compared here: a condition in the filter text costs
    // its parse on every stanza received.
    const std::string& filterString() const override
    {
        static const std::string filter = "/iq/unique";
        return filter;
    }
    gloox::StanzaExtension* newInstance(const gloox::Tag* tag) const override
    {
        return tag && tag->findAttribute("xmlns") == kXmlns ? new HVUniqueName(tag) : nullptr;
    }
    gloox::Tag* tag() const override
    {
        auto* t = new gloox::Tag("unique", m_name);
        t->setXmlns(kXmlns);
        return t;
    }
    gloox::StanzaExtension* clone() const override { return new HVUniqueName(*this); }

private:
    std::string m_name;
};
