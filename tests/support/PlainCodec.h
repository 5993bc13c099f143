#pragma once

#include "HVMessage.h"
#include "IHVCodec.h"

// A codec for tests that need message bodies but not the program's JSON:
// bodies are "<id>|<text>".
class PlainCodec final : public IHVCodec
{
public:
    QString Encode(HVMessage message) override { return message.getID() + QLatin1Char('|') + message.getBody(); }
    void Decode(HVMessage& message, QString body) override
    {
        const int bar = body.indexOf(QLatin1Char('|'));
        if (bar > 0)
            message.setID(body.left(bar));
        message.setBody(body.mid(bar + 1));
    }
    void DecodePubSub(HVMessage&, QHash<QString, QVariant>) override { }
};
