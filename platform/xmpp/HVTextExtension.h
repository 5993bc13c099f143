#pragma once

#include <gloox/stanzaextension.h>
#include <gloox/tag.h>

#include <string>

// A message child that carries only text, <element>text</element>. Derived
// names its extension type (kType) and element (kElement).
template <class Derived> class HVTextExtension : public gloox::StanzaExtension
{
public:
    explicit HVTextExtension(const gloox::Tag* tag = nullptr)
        : gloox::StanzaExtension(Derived::kType)
    {
        if (tag)
            m_text = tag->cdata();
    }

    const std::string& filterString() const override
    {
        static const std::string filter = std::string("/message/") + Derived::kElement;
        return filter;
    }
    gloox::StanzaExtension* newInstance(const gloox::Tag* tag) const override { return new Derived(tag); }
    // No element for an empty text.
    gloox::Tag* tag() const override { return m_text.empty() ? nullptr : new gloox::Tag(Derived::kElement, m_text); }
    gloox::StanzaExtension* clone() const override { return new Derived(static_cast<const Derived&>(*this)); }

    const std::string& text() const { return m_text; }

private:
    std::string m_text;
};
