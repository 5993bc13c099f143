#pragma once

#include <gloox/stanzaextension.h>

#include <string>

namespace gloox {
class Tag;
}

// The room's members when a group message was sent, as one text.
class HVRoommates : public gloox::StanzaExtension
{
public:
    static constexpr int kType = 101;

    HVRoommates();
    explicit HVRoommates(const gloox::Tag* tag);
    HVRoommates(const HVRoommates& other);
    ~HVRoommates() override;

    const std::string& filterString() const override;
    gloox::StanzaExtension* newInstance(const gloox::Tag* tag) const override;
    // No element for an empty text.
    gloox::Tag* tag() const override;
    gloox::StanzaExtension* clone() const override;

    const std::string& text() const { return m_text; }

private:
    std::string m_text;
};
