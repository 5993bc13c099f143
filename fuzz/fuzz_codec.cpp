// libFuzzer target for the message body codec: arbitrary bytes as a chat
// body (Decode) and as a push item's content, top level and nested
// (DecodePubSub). Run: fuzz_codec -max_len=4096 fuzz/corpus/codec
#include "HVCodecImpl.h"
#include "HVMessage.h"

#include <QCoreApplication>
#include <QHash>
#include <QLoggingCategory>
#include <QString>
#include <QVariant>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    // The codec warns about every bad body; the fuzzer only cares about crashes.
    QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false\n*.debug=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    HVCodecImpl codec;

    HVMessage message;
    message.setSenderId(QStringLiteral("u1"));
    codec.Decode(message, text);
    // Whatever was decoded must encode again.
    codec.Encode(message);

    HVMessage topLevel;
    codec.DecodePubSub(topLevel, { { QStringLiteral("content"), text }, { QStringLiteral("delay"), QString() } });

    const QVariantHash item { { QStringLiteral("content"), text } };
    const QVariantHash items { { QStringLiteral("item"), item } };
    const QVariantHash event { { QStringLiteral("items"), items } };
    HVMessage nested;
    codec.DecodePubSub(nested, { { QStringLiteral("event"), event } });
    return 0;
}
