#pragma once

#include <gloox/stanzaextension.h>

#include <string>

namespace gloox {
class Tag;
}

// The server's time stamp of a message: <hvstamp>2024-05-01T08:00:00Z</hvstamp>.
class HVStamp : public gloox::StanzaExtension
{
public:
    static constexpr int kType = 100;

    HVStamp();
    explicit HVStamp(const gloox::Tag* tag);
    HVStamp(const HVStamp& other);
    ~HVStamp() override;

    const std::string& filterString() const override;
    gloox::StanzaExtension* newInstance(const gloox::Tag* tag) const override;
    // No element for an empty text.
    gloox::Tag* tag() const override;
    gloox::StanzaExtension* clone() const override;

    const std::string& text() const { return m_text; }

private:
    std::string m_text;
};
