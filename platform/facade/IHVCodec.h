#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

class HVMessage;

// The text form of message bodies on the XMPP wire.
class IHVCodec
{
public:
    IHVCodec() = default;
    IHVCodec(const IHVCodec&) = default;
    IHVCodec(IHVCodec&&) = default;
    IHVCodec& operator=(const IHVCodec&) = default;
    IHVCodec& operator=(IHVCodec&&) = default;
    // The facade deletes the codec through this interface.
    virtual ~IHVCodec() = default;

    virtual QString Encode(HVMessage message) = 0;
    virtual void Decode(HVMessage& message, QString body) = 0;
    // A notice whose id stays empty is dropped by the caller.
    virtual void DecodePubSub(HVMessage& notice, QHash<QString, QVariant> item) = 0;
};
