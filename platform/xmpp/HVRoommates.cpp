/*
 * Moves the text of a message's roommates element between gloox tags and m_text, with gloox
 * matching stanzas by filterString() and building objects through newInstance().
 */
#include "HVRoommates.h"

#include <gloox/tag.h>

namespace {
constexpr auto kElement = "roommates";
}

HVRoommates::HVRoommates()
    : gloox::StanzaExtension(kType)
{
}

HVRoommates::HVRoommates(const gloox::Tag* tag)
    : gloox::StanzaExtension(kType)
{
    if (tag)
        m_text = tag->cdata();
}

HVRoommates::HVRoommates(const HVRoommates& other)
    : gloox::StanzaExtension(kType)
    , m_text(other.m_text)
{
}

HVRoommates::~HVRoommates() = default;

const std::string& HVRoommates::filterString() const
{
    static const std::string filter = "/message/roommates";
    return filter;
}

gloox::StanzaExtension* HVRoommates::newInstance(const gloox::Tag* tag) const
{
    return new HVRoommates(tag);
}

gloox::Tag* HVRoommates::tag() const
{
    // An empty text gives a null result instead of an empty element, so users of the returned tag
    // have to allow for null.
    if (m_text.empty())
        return nullptr;
    return new gloox::Tag(kElement, m_text);
}

gloox::StanzaExtension* HVRoommates::clone() const
{
    return new HVRoommates(*this);
}
