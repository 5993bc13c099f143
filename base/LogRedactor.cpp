#include "LogRedactor.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

const QStringList& secretKeys()
{
    static const QStringList keys = {
        QStringLiteral("password"),
        QStringLiteral("pwd"),
        QStringLiteral("vcode"),
        QStringLiteral("smsCode"),
        QStringLiteral("accessToken"),
        QStringLiteral("imToken"),
        QStringLiteral("token"),
        QStringLiteral("accessKeyId"),
        QStringLiteral("accessKeySecret"),
        QStringLiteral("securityToken"),
        // Object storage: signed-URL parameters and request headers.
        QStringLiteral("OSSAccessKeyId"),
        QStringLiteral("Signature"),
        QStringLiteral("security-token"),
        QStringLiteral("x-oss-security-token"),
        QStringLiteral("Authorization"),
    };
    return keys;
}

// A secret key as a whole name: "tokenType" or "x-oss-security-token" do not
// contain "token" or "security-token".
const QRegularExpression& keyPattern()
{
    static const QRegularExpression re = [] {
        QStringList escaped;
        for (const QString& key : secretKeys())
            escaped << QRegularExpression::escape(key);
        return QRegularExpression(QStringLiteral(R"((?<![\w-])(?:%1)(?![\w-]))").arg(escaped.join(QLatin1Char('|'))),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    }();
    return re;
}

// <password>, <auth>, <response> with or without a namespace prefix
// (<sasl:auth>): the element text is the secret.
const QRegularExpression& elementPattern()
{
    static const QRegularExpression re(
        QStringLiteral(R"re((<((?:[\w.-]+:)?(?:auth|response|password))(?:\s[^>]*)?>)([^<]+)(</\2\s*>))re"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Authorization schemes whose credentials follow after a space.
const QRegularExpression& schemePattern()
{
    static const QRegularExpression re(
        QStringLiteral(R"(\G(?:OSS|Bearer|Basic|Digest|AWS)[ \t]+(?=\S))"), QRegularExpression::CaseInsensitiveOption);
    return re;
}

int backslashesBefore(const QString& text, int pos)
{
    int count = 0;
    while (pos - 1 - count >= 0 && text.at(pos - 1 - count) == QLatin1Char('\\'))
        ++count;
    return count;
}

int skipBlanks(const QString& text, int pos)
{
    while (pos < text.size() && (text.at(pos) == QLatin1Char(' ') || text.at(pos) == QLatin1Char('\t')))
        ++pos;
    return pos;
}

// The end of a quoted text opened at `open` (a quote after `level`
// backslashes): the next same quote whose backslashes close this level
// rather than escape a quote inside it. Unterminated means the end of text.
int quotedEnd(const QString& text, int open, int level)
{
    const QChar quote = text.at(open);
    for (int i = open + 1; i < text.size(); ++i) {
        if (text.at(i) != quote)
            continue;
        const int run = backslashesBefore(text, i);
        if (run % (2 * level + 2) == level)
            return i - level;
    }
    return text.size();
}

// The end (one past the closing bracket) of a bracketed value starting at
// `open`; quotes are honoured so that brackets inside texts do not count.
int bracketedEnd(const QString& text, int open)
{
    int depth = 0;
    bool inQuote = false;
    for (int i = open; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"') && backslashesBefore(text, i) % 2 == 0) {
            inQuote = !inQuote;
            continue;
        }
        if (inQuote)
            continue;
        if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) {
            ++depth;
        } else if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) {
            if (--depth == 0)
                return i + 1;
        }
    }
    return text.size();
}

bool endsBareValue(QChar c)
{
    return c.isSpace() || QStringLiteral("&;,(){}[]<>\"'").contains(c);
}

struct Span
{
    int start = -1; // first character replaced by the mask
    int end = -1; // one past the last
    int resume = -1; // where the search goes on
};

// Finds the value that belongs to the key at [keyStart, keyEnd): after an
// optional closing quote, "=", ":" or (in Qt's debug form of a map) ",",
// a quoted text, a bracketed or Qt-wrapped value, an authorisation scheme
// with its credentials, or a bare word.
Span valueAfterKey(const QString& text, int keyStart, int keyEnd)
{
    Span none;
    none.resume = keyEnd;

    int pos = keyEnd;
    int keyQuoteAt = keyStart - 1;
    if (keyQuoteAt >= 0 && (text.at(keyQuoteAt) == QLatin1Char('"') || text.at(keyQuoteAt) == QLatin1Char('\''))) {
        const int level = backslashesBefore(text, keyQuoteAt);
        const QString closing = QString(level, QLatin1Char('\\')) + text.at(keyQuoteAt);
        if (text.midRef(pos, closing.size()) == closing)
            pos += closing.size();
        else
            keyQuoteAt = -1; // "token=…": the quote opens a text holding the pair
    } else {
        keyQuoteAt = -1;
    }
    const int keyOpen = keyQuoteAt >= 0 ? keyQuoteAt - backslashesBefore(text, keyQuoteAt) : keyStart;

    pos = skipBlanks(text, pos);
    if (pos >= text.size())
        return none;
    const QChar sep = text.at(pos);
    const bool qtPair = sep == QLatin1Char(',') && keyOpen > 0 && text.at(keyOpen - 1) == QLatin1Char('(');
    if (sep != QLatin1Char('=') && sep != QLatin1Char(':') && !qtPair)
        return none;
    pos = skipBlanks(text, pos + 1);
    if (pos >= text.size())
        return none;

    Span span;
    const QChar c = text.at(pos);
    if (c == QLatin1Char('\\') || c == QLatin1Char('"') || c == QLatin1Char('\'')) {
        int quoteAt = pos;
        while (quoteAt < text.size() && text.at(quoteAt) == QLatin1Char('\\'))
            ++quoteAt;
        if (quoteAt < text.size() && (text.at(quoteAt) == QLatin1Char('"') || text.at(quoteAt) == QLatin1Char('\''))) {
            const int end = quotedEnd(text, quoteAt, quoteAt - pos);
            if (end <= quoteAt + 1)
                return none; // an empty text hides nothing
            span.start = quoteAt + 1;
            span.end = end;
            span.resume = end;
            return span;
        }
    }
    if (c == QLatin1Char('{') || c == QLatin1Char('[') || c == QLatin1Char('(')) {
        span.start = pos;
        span.end = bracketedEnd(text, pos);
        span.resume = span.end;
        return span;
    }

    int end = pos;
    const auto scheme
        = schemePattern().match(text, pos, QRegularExpression::NormalMatch, QRegularExpression::AnchoredMatchOption);
    if (scheme.hasMatch())
        end = scheme.capturedEnd();
    while (end < text.size() && !endsBareValue(text.at(end)))
        ++end;
    // QVariant(QString, "…"), QJsonValue(string, "…") and the like.
    if (end < text.size() && text.at(end) == QLatin1Char('(') && end > pos)
        end = bracketedEnd(text, end);
    if (end == pos)
        return none;
    span.start = pos;
    span.end = end;
    span.resume = end;
    return span;
}

QString maskKeyedValues(const QString& text)
{
    const QString mask = QString::fromLatin1(LogRedactor::kMask);
    QString out;
    int copied = 0;
    int from = 0;
    while (from < text.size()) {
        const auto m = keyPattern().match(text, from);
        if (!m.hasMatch())
            break;
        const Span span = valueAfterKey(text, m.capturedStart(), m.capturedEnd());
        if (span.start >= 0) {
            out += text.midRef(copied, span.start - copied);
            out += mask;
            copied = span.end;
        }
        from = span.resume;
    }
    if (copied == 0)
        return text;
    out += text.midRef(copied);
    return out;
}

bool mayHoldSecret(const QString& text)
{
    for (const QString& key : secretKeys()) {
        if (text.contains(key, Qt::CaseInsensitive))
            return true;
    }
    return text.contains(QLatin1String("auth"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("response"), Qt::CaseInsensitive);
}

bool isBlank(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return true;
    switch (value.type()) {
    case QVariant::String:
        return value.toString().isEmpty();
    case QVariant::ByteArray:
        return value.toByteArray().isEmpty();
    default:
        return false;
    }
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

    QString out = maskKeyedValues(text);
    out.replace(elementPattern(), QStringLiteral("\\1") + QLatin1String(kMask) + QStringLiteral("\\4"));
    return out;
}

QVariantMap LogRedactor::redact(const QVariantMap& map)
{
    QVariantMap out;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (isSecretKey(it.key()) && !isBlank(it.value()))
            out.insert(it.key(), QString::fromLatin1(kMask)); // maps and lists too
        else
            out.insert(it.key(), redactValue(it.value()));
    }
    return out;
}
