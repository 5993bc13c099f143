#pragma once

#include <gloox/stanzaextension.h>

#include <QString>

#include <string>

namespace gloox {
class Message;
class Tag;
}

// A delivery report of the server (XEP-0079 notification): the <amp/> element
// of a received message, whose "to" and "from" name the original recipient and
// sender. The message's id is the id of the message reported on.
class HVAmpReport : public gloox::StanzaExtension
{
public:
    static constexpr int kType = 102;
    static constexpr auto kXmlns = "http://jabber.org/protocol/amp";

    HVAmpReport();
    explicit HVAmpReport(const gloox::Tag* tag);
    HVAmpReport(const HVAmpReport& other);
    ~HVAmpReport() override;

    const std::string& filterString() const override;
    gloox::StanzaExtension* newInstance(const gloox::Tag* tag) const override;
    gloox::Tag* tag() const override;
    gloox::StanzaExtension* clone() const override;

    const std::string& to() const { return m_to; }
    const std::string& from() const { return m_from; }
    const std::string& status() const { return m_status; }

    // Whether a received message is a delivery report, and its addresses
    // (user part: session id, sender id). Empty texts when it is none.
    static bool hasAmp(const gloox::Message& msg);
    static QString ampTo(const gloox::Message& msg);
    static QString ampFrom(const gloox::Message& msg);

private:
    std::string m_to;
    std::string m_from;
    std::string m_status;
};
