/*
 * Moves the text of a message's hvstamp element between gloox tags and m_text, unparsed, so the
 * time format is left to whoever reads it.
 */
#include "HVStamp.h"

#include <gloox/tag.h>

namespace {
constexpr auto kElement = "hvstamp";
}

HVStamp::HVStamp()
    : gloox::StanzaExtension(kType)
{
}

HVStamp::HVStamp(const gloox::Tag* tag)
    : gloox::StanzaExtension(kType)
{
    if (tag)
        m_text = tag->cdata();
}

HVStamp::HVStamp(const HVStamp& other)
    : gloox::StanzaExtension(kType)
    , m_text(other.m_text)
{
}

HVStamp::~HVStamp() = default;

const std::string& HVStamp::filterString() const
{
    // Static because the function returns a reference, which has to outlive the call.
    static const std::string filter = "/message/hvstamp";
    return filter;
}

gloox::StanzaExtension* HVStamp::newInstance(const gloox::Tag* tag) const
{
    return new HVStamp(tag);
}

gloox::Tag* HVStamp::tag() const
{
    if (m_text.empty())
        return nullptr;
    return new gloox::Tag(kElement, m_text);
}

gloox::StanzaExtension* HVStamp::clone() const
{
    return new HVStamp(*this);
}
