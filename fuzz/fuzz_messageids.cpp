// The ids the message codec gives received messages, on arbitrary senders
// and keys: the same record decodes to the same id every time, the id is
// always one of its sender's own ("<sender id>_..."), and two senders never
// share an id. Sender ids are room nicks made of member ids, which hold no
// "_", so the harness drops that character from them.
//   cmake --build build-fuzz --target fuzz_messageids
//   build-fuzz/bin/fuzz_messageids -max_total_time=300 -max_len=512
// Input: first sender, newline, second sender, newline, first key, newline,
// second key.
#include "DesktopTools.h"
#include "HVCodecImpl.h"
#include "HVMessage.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QString decodedId(HVCodecImpl& codec, const QString& sender, const QString& key)
{
    const QJsonObject body { { QStringLiteral("type"), QStringLiteral("text") }, { QStringLiteral("sendMsgKey"), key },
        { QStringLiteral("content"), QJsonObject { { QStringLiteral("text"), QStringLiteral("x") } } } };
    HVMessage message;
    message.setID(QStringLiteral("unset"));
    message.setSenderId(sender);
    codec.Decode(message, QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)));
    return message.getID();
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

// The message view's image preparation, which decoding never reaches, lives
// with the desktop tools; the harness is linked without them.
std::shared_ptr<TaskItem> getMessageImage(HVMessage*)
{
    return {};
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false\n*.debug=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const QStringList parts = text.split(QLatin1Char('\n'));
    if (parts.size() < 4)
        return 0;
    QString first = parts.at(0);
    QString second = parts.at(1);
    first.remove(QLatin1Char('_'));
    second.remove(QLatin1Char('_'));
    const QString firstKey = parts.at(2);
    const QString secondKey = parts.mid(3).join(QLatin1Char('\n'));

    HVCodecImpl codec;
    const QString id = decodedId(codec, first, firstKey);
    // A key of nothing but blanks leaves the id alone.
    if (firstKey.trimmed().isEmpty()) {
        check(id == QLatin1String("unset"));
        return 0;
    }
    check(id == decodedId(codec, first, firstKey));
    if (!first.isEmpty())
        check(id.startsWith(first + QLatin1Char('_')));
    if (first.isEmpty() || second.isEmpty() || first == second || secondKey.trimmed().isEmpty())
        return 0;
    check(id != decodedId(codec, second, secondKey));
    return 0;
}
