/*
 * Turns the amp element of a received message into an object and back into XML. newInstance()
 * builds the object from a matching tag, and the static helpers find it again on the message by
 * kType, so they yield something only where one was attached.
 */
#include "HVAmpReport.h"

#include <gloox/message.h>
#include <gloox/tag.h>

HVAmpReport::HVAmpReport()
    : gloox::StanzaExtension(kType)
{
}

HVAmpReport::HVAmpReport(const gloox::Tag* tag)
    : gloox::StanzaExtension(kType)
{
    if (!tag)
        return;
    m_to = tag->findAttribute("to");
    m_from = tag->findAttribute("from");
    m_status = tag->findAttribute("status");
    m_valid = true;
}

HVAmpReport::HVAmpReport(const HVAmpReport& other) = default;

HVAmpReport::~HVAmpReport() = default;

const std::string& HVAmpReport::filterString() const
{
    // The namespace is compared in newInstance: gloox parses this text for
    // every stanza received, and a condition in it costs several times the
    // bare path.
    static const std::string filter = "/message/amp";
    return filter;
}

gloox::StanzaExtension* HVAmpReport::newInstance(const gloox::Tag* tag) const
{
    // An amp element in another namespace, like a null tag, gives null and so no report.
    return tag && tag->findAttribute("xmlns") == kXmlns ? new HVAmpReport(tag) : nullptr;
}

gloox::Tag* HVAmpReport::tag() const
{
    auto* t = new gloox::Tag("amp");
    t->setXmlns(kXmlns);
    // Empty fields are left out, so an attribute that was missing when parsed stays missing here.
    if (!m_status.empty())
        t->addAttribute("status", m_status);
    if (!m_to.empty())
        t->addAttribute("to", m_to);
    if (!m_from.empty())
        t->addAttribute("from", m_from);
    return t;
}

gloox::StanzaExtension* HVAmpReport::clone() const
{
    return new HVAmpReport(*this);
}

bool HVAmpReport::hasAmp(const gloox::Message& msg)
{
    return msg.findExtension(kType) != nullptr;
}

QString HVAmpReport::ampTo(const gloox::Message& msg)
{
    const auto* amp = msg.findExtension<HVAmpReport>(kType);
    // Also empty when the report carries no "to"; hasAmp() tells the two cases apart.
    return amp ? QString::fromStdString(amp->to()) : QString();
}

QString HVAmpReport::ampFrom(const gloox::Message& msg)
{
    const auto* amp = msg.findExtension<HVAmpReport>(kType);
    return amp ? QString::fromStdString(amp->from()) : QString();
}
