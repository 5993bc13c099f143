#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Header signature version 1 of the object-storage REST protocol: HMAC-SHA1
// over verb, Content-MD5, Content-Type, Date (or Expires), the canonical
// "x-oss-" headers and the canonical resource, in base64.
class OssSigner final
{
public:
    using Params = QList<QPair<QByteArray, QByteArray>>;

    // "/bucket/key" (or "/bucket/" or "/") followed by the signed
    // sub-resources of the query, sorted by name. Key and values are raw
    // (not percent-encoded).
    static QByteArray canonicalResource(const QString& bucket, const QString& key, const Params& query);

    // The "x-oss-" headers in lower case, sorted, one "name:value\n" each.
    static QByteArray canonicalHeaders(const Params& headers);

    static QByteArray stringToSign(const QByteArray& verb, const QByteArray& contentMd5,
                                   const QByteArray& contentType, const QByteArray& dateOrExpires,
                                   const QByteArray& canonicalHeaders, const QByteArray& canonicalResource);

    // base64(HMAC-SHA1(secret, text)).
    static QByteArray sign(const QByteArray& secret, const QByteArray& text);

    // True for query parameters that belong to the canonical resource.
    static bool isSubResource(const QByteArray& name);

    // RFC 1123 date in GMT, as the Date header wants it.
    static QByteArray httpDate(qint64 secondsSinceEpoch);

    // Percent-encodes an object key for a URL path ("/" stays).
    static QByteArray encodeKey(const QString& key);
};
