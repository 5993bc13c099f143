/*
 * Keeps the option number and the text as named entries in the ValueObject base, so each setter
 * and its getter must use the same key.
 */
#include "HVEventMessage.h"

HVEventMessage::HVEventMessage()
    : ValueObject(5)
{
}

HVEventMessage::HVEventMessage(const HVEventMessage& other) = default;

HVEventMessage& HVEventMessage::operator=(const HVEventMessage& other) = default;

HVEventMessage::~HVEventMessage() = default;

void HVEventMessage::setOptionEnum(unsigned int option)
{
    setParam(QStringLiteral("option_enum"), option);
}

unsigned int HVEventMessage::getOptionEnum() const
{
    // A value that cannot be read as an unsigned number comes back as 0.
    return getParam(QStringLiteral("option_enum")).toUInt();
}

void HVEventMessage::setInfoString(const QString& text)
{
    setParam(QStringLiteral("info_string"), text);
}

QString HVEventMessage::getInfoString() const
{
    return getParam(QStringLiteral("info_string")).toString();
}
