#include "LogRedactor.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

const QStringList& secretKeys()
{
    static const QStringList keys = {
        QStringLiteral("password"),    QStringLiteral("pwd"),           QStringLiteral("vcode"),
        QStringLiteral("smsCode"),     QStringLiteral("accessToken"),   QStringLiteral("imToken"),
        QStringLiteral("token"),       QStringLiteral("accessKeyId"),   QStringLiteral("accessKeySecret"),
        QStringLiteral("securityToken"),
    };
    return keys;
}

QString keyAlternation()
{
    QStringList escaped;
    for (const QString& key : secretKeys())
        escaped << QRegularExpression::escape(key);
    return escaped.join(QLatin1Char('|'));
}

// "key" : "value" / "key":123 in plain JSON.
const QRegularExpression& jsonPattern()
{
    static const QRegularExpression re(
        QStringLiteral(R"re(("(?:%1)"\s*:\s*)(?:"((?:[^"\\]|\\.)*)"|(-?[0-9][0-9.eE+-]*|true|false)))re")
            .arg(keyAlternation()),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// The same inside a JSON string, where the quotes are escaped: \"key\":\"value\".
const QRegularExpression& escapedJsonPattern()
{
    static const QRegularExpression re(
        QStringLiteral(R"re(((\\+)"(?:%1)\2"\s*:\s*)(?:\2"(.*?)\2"|(-?[0-9][0-9.eE+-]*|true|false)))re")
            .arg(keyAlternation()),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// key=value inside query strings, INI-like or log texts.
const QRegularExpression& pairPattern()
{
    static const QRegularExpression re(
        QStringLiteral(R"re((^|[\s&?;,{(])(%1)(\s*=\s*)([^\s&;,)}]*))re").arg(keyAlternation()),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& saslPattern()
{
    static const QRegularExpression re(
        QStringLiteral(R"re((<(auth|response)\b[^>]*>)([^<]*)(</\2>))re"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

template <typename Fn>
QString replaceAll(const QString& text, const QRegularExpression& re, Fn replacement)
{
    QString out;
    int last = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += text.midRef(last, m.capturedStart() - last);
        out += replacement(m);
        last = m.capturedEnd();
    }
    if (last == 0)
        return text;
    out += text.midRef(last);
    return out;
}

bool mayHoldSecret(const QString& text)
{
    for (const QString& key : secretKeys()) {
        if (text.contains(key, Qt::CaseInsensitive))
            return true;
    }
    return text.contains(QLatin1String("<auth"), Qt::CaseInsensitive)
           || text.contains(QLatin1String("<response"), Qt::CaseInsensitive);
}

QVariant redactValue(const QVariant& value);

QVariantList redactList(const QVariantList& list)
{
    QVariantList out;
    out.reserve(list.size());
    for (const QVariant& v : list)
        out << redactValue(v);
    return out;
}

QVariant redactValue(const QVariant& value)
{
    switch (value.type()) {
    case QVariant::Map:
        return LogRedactor::redact(value.toMap());
    case QVariant::Hash: {
        QVariantMap map;
        const QVariantHash hash = value.toHash();
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            map.insert(it.key(), it.value());
        return LogRedactor::redact(map);
    }
    case QVariant::List:
    case QVariant::StringList:
        return redactList(value.toList());
    case QVariant::String:
        return LogRedactor::redact(value.toString());
    default:
        return value;
    }
}

} // namespace

bool LogRedactor::isSecretKey(const QString& key)
{
    return secretKeys().contains(key, Qt::CaseInsensitive);
}

QString LogRedactor::redact(const QString& text)
{
    if (text.isEmpty() || !mayHoldSecret(text))
        return text;

    const QString mask = QString::fromLatin1(kMask);

    QString out = text;
    out = replaceAll(out, jsonPattern(), [&](const QRegularExpressionMatch& m) {
        return m.captured(1) + (m.capturedStart(2) >= 0 ? QLatin1Char('"') + mask + QLatin1Char('"') : mask);
    });
    out = replaceAll(out, escapedJsonPattern(), [&](const QRegularExpressionMatch& m) {
        const QString quote = m.captured(2) + QLatin1Char('"');
        return m.captured(1) + (m.capturedStart(3) >= 0 ? quote + mask + quote : mask);
    });
    out = replaceAll(out, pairPattern(), [&](const QRegularExpressionMatch& m) {
        return m.captured(1) + m.captured(2) + m.captured(3) + (m.captured(4).isEmpty() ? QString() : mask);
    });

    // SASL payloads.
    out.replace(saslPattern(), QStringLiteral("\\1") + mask + QStringLiteral("\\4"));
    return out;
}

QVariantMap LogRedactor::redact(const QVariantMap& map)
{
    QVariantMap out;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (isSecretKey(it.key()) && !it.value().toString().isEmpty())
            out.insert(it.key(), QString::fromLatin1(kMask));
        else
            out.insert(it.key(), redactValue(it.value()));
    }
    return out;
}
