/*
 * Builds the text a storage request is signed over and computes its signature. canonicalResource()
 * and canonicalHeaders() reduce the query and headers to their signed parts, stringToSign() joins
 * them with the verb and date, and sign() turns that text into the signature. No state is shared
 * between calls. The date passed in must be the very text sent with the request, because the
 * server recomputes the signature from what it receives.
 */
#include "OssSigner.h"

#include <QDateTime>
#include <QLocale>
#include <QUrl>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>

namespace {

constexpr const char* kSubResources[] = {
    "acl", "append", "bucketInfo", "cname", "comp", "cors", "delete", "endTime", "img", "lifecycle", "live",
    "location", "logging", "objectMeta", "partNumber", "position", "qos", "referer", "replication",
    "replicationLocation", "replicationProgress", "response-cache-control", "response-content-disposition",
    "response-content-encoding", "response-content-language", "response-content-type", "response-expires",
    "security-token", "startTime", "status", "style", "styleName", "symlink", "tagging", "udf", "uploadId",
    "uploads", "vod", "website", "x-oss-process",
};

} // namespace

bool OssSigner::isSubResource(const QByteArray& name)
{
    // The match is exact and case-sensitive: "uploadId" is signed, "uploadid" is not.
    return std::any_of(std::begin(kSubResources), std::end(kSubResources),
                       [&](const char* s) { return name == s; });
}

QByteArray OssSigner::canonicalResource(const QString& bucket, const QString& key, const Params& query)
{
    QByteArray resource = "/";
    // Without a bucket the key is ignored too, and the path stays "/".
    if (!bucket.isEmpty()) {
        resource += bucket.toUtf8() + '/';
        resource += key.toUtf8();
    }
    Params signedParams;
    for (const auto& param : query) {
        if (isSubResource(param.first))
            signedParams.append(param);
    }
    std::stable_sort(signedParams.begin(), signedParams.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Bucket "b", key "k" and the query uploadId=A, max-keys=5, partNumber=2 give
    // "/b/k?partNumber=2&uploadId=A"; max-keys is not in the table and drops out.
    char separator = '?';
    for (const auto& [name, value] : signedParams) {
        resource += separator + name;
        // An empty value leaves the bare name, so "uploads" gives "?uploads" without "=".
        if (!value.isEmpty())
            resource += '=' + value;
        separator = '&';
    }
    return resource;
}

QByteArray OssSigner::canonicalHeaders(const Params& headers)
{
    Params ossHeaders;
    for (const auto& [name, value] : headers) {
        // Lower-cased before the filter and the sort, so the caller's spelling affects neither:
        // "X-Oss-Acl" with " private " becomes "x-oss-acl:private".
        const QByteArray lower = name.trimmed().toLower();
        if (lower.startsWith("x-oss-"))
            ossHeaders.append({lower, value.trimmed()});
    }
    // Headers of the same name are not merged; each gives its own line, in the order given.
    std::stable_sort(ossHeaders.begin(), ossHeaders.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QByteArray text;
    for (const auto& [name, value] : ossHeaders)
        text += name + ':' + value + '\n';
    return text;
}

QByteArray OssSigner::stringToSign(const QByteArray& verb, const QByteArray& contentMd5,
                                   const QByteArray& contentType, const QByteArray& dateOrExpires,
                                   const QByteArray& canonicalHeaders, const QByteArray& canonicalResource)
{
    // Empty fields still take their line, and the headers bring their own final newline, so none
    // is added before the resource. A plain GET gives "GET\n\n\n", the date, "\n" and then "/b/k".
    return verb + '\n' + contentMd5 + '\n' + contentType + '\n' + dateOrExpires + '\n' + canonicalHeaders
           + canonicalResource;
}

QByteArray OssSigner::sign(const QByteArray& secret, const QByteArray& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The raw digest is encoded, not its hex form: 20 bytes of SHA-1 become 28 base64 characters.
    HMAC(EVP_sha1(), secret.constData(), secret.size(), reinterpret_cast<const unsigned char*>(text.constData()),
         static_cast<size_t>(text.size()), digest, &length);
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<int>(length)).toBase64();
}

QByteArray OssSigner::httpDate(qint64 secondsSinceEpoch)
{
    const QDateTime time = QDateTime::fromSecsSinceEpoch(secondsSinceEpoch, Qt::UTC);
    // The C locale keeps day and month names English whatever the system language; 0 gives "Thu,
    // 01 Jan 1970 00:00:00 GMT".
    return QLocale::c().toString(time, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toLatin1() + " GMT";
}

QByteArray OssSigner::encodeKey(const QString& key)
{
    // "a b/c" becomes "a%20b/c". This form is for the URL only; canonicalResource() takes the key
    // unencoded.
    return QUrl::toPercentEncoding(key, "/~");
}
