/*
 * Sends object-storage requests through libcurl. Each operation fills a Call; signedCall adds the
 * signature headers and builds the URL, and perform runs the request and turns the reply into an
 * OssOutcome. The ByUrl operations go straight to perform, because their URL already carries its
 * authorization. While a request runs, libcurl's callbacks share a Transfer that lives on
 * perform's stack. Each request has its own curl handle, so threads using one client share its
 * settings and the disable flag, which also stops transfers under way.
 */
#include "OssClient.h"

#include <QDateTime>
#include <QIODevice>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

#include "CHttpClient.h"
#include "OssSigner.h"

Q_LOGGING_CATEGORY(lcOssClient, "oss")

using Param = QPair<QByteArray, QByteArray>;
using Params = QList<Param>;

// Describes one request. It does not own source or sink: both must stay open until perform
// returns.
struct OssClient::Call
{
    QByteArray method = "GET";
    Params query;
    Params headers;
    QByteArray url; // set by signedCall or given whole
    // Null means no body, while an empty but non-null array is a body of zero bytes; signedCall
    // and perform tell the two apart.
    QByteArray body;
    QIODevice* source = nullptr;
    qint64 sourceSize = 0;
    QIODevice* sink = nullptr;
    OssProgress progress;
    qint64 expectedBytes = -1; // for a sink: the reply must carry exactly this many bytes
};

namespace {

// Bounds the memory used for a reply that is not written to a sink, whether it is an error text or
// the XML of a successful call.
constexpr qint64 kMaxErrorBody = 1024 * 1024;

void ensureCurlGlobal()
{
    // libcurl's global set-up should run once, before the first handle, even if several threads
    // create clients together.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the callbacks know of one request. libcurl calls them from within curl_easy_perform, so the
// pointers to perform's locals stay valid.
struct Transfer
{
    const OssClient::Call* call = nullptr;
    CURL* curl = nullptr;
    const std::atomic<bool>* disabled = nullptr;
    QByteArray errorBody;
    QMap<QByteArray, QByteArray> headers;
    qint64 written = 0;
    qint64 sent = 0;
    bool sinkFailed = false;
    // Starts below any real count, so a first report of 0 bytes still counts as a change.
    curl_off_t lastReported = -1;

    // Asked while the body arrives, when the status line has already been read.
    bool replyIsSuccess() const
    {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        return status >= 200 && status < 300;
    }
};

size_t onWrite(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const qint64 length = static_cast<qint64>(size * count);
    // The body of an error reply must not end up in the caller's file; it is collected for
    // parseError instead.
    if (t->call->sink && t->replyIsSuccess()) {
        if (t->call->sink->write(data, length) != length) {
            t->sinkFailed = true;
            // Accepting fewer bytes than offered makes libcurl abort; the flag lets perform name
            // the local file as the cause.
            return 0;
        }
        t->written += length;
        return static_cast<size_t>(length);
    }
    // A piece that would pass the limit is dropped but still reported as taken, so the transfer
    // goes on and the status remains usable.
    if (t->errorBody.size() + length <= kMaxErrorBody)
        t->errorBody.append(data, static_cast<int>(length));
    return static_cast<size_t>(length);
}

// Gets one header line per call. "ETag: abc" is stored as "etag" with the value "abc", so lookups
// need lower-case names; a repeated name keeps its last value.
size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const QByteArray line = QByteArray(data, static_cast<int>(size * count)).trimmed();
    if (line.startsWith("HTTP/")) {
        t->headers.clear(); // a new reply (after 100 Continue)
    } else {
        const int colon = line.indexOf(':');
        if (colon > 0)
            t->headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    return size * count;
}

size_t onRead(char* buffer, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    // Stops at the declared size even if the device holds more, as when one part of a larger file
    // is sent. With 100 bytes declared and 90 sent, it asks for 10 at most.
    const qint64 wanted = std::min<qint64>(static_cast<qint64>(size * count), t->call->sourceSize - t->sent);
    if (wanted <= 0)
        return 0;
    const qint64 got = t->call->source->read(buffer, wanted);
    if (got <= 0)
        return CURL_READFUNC_ABORT; // the file shrank or failed: never send a short body as complete
    t->sent += got;
    return static_cast<size_t>(got);
}

int onProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow)
{
    auto* t = static_cast<Transfer*>(user);
    // A non-zero return makes libcurl abort, which is how disableRequest reaches a transfer that
    // is already running.
    if (t->disabled->load())
        return 1;
    if (!t->call->progress)
        return 0;
    // libcurl also calls while nothing moves: report changes only.
    if (t->call->source && ultotal > 0 && ulnow != t->lastReported) {
        t->lastReported = ulnow;
        t->call->progress(ulnow, ultotal);
    } else if (t->call->sink && dltotal > 0 && dlnow != t->lastReported && t->replyIsSuccess()) {
        // The success test above keeps the size of an error text from being reported as download
        // progress.
        t->lastReported = dlnow;
        t->call->progress(dlnow, dltotal);
    }
    return 0;
}

// Remembers the element it is in and stores the text of three known ones: <Code>NoSuchKey</Code>
// sets code to NoSuchKey. A body that is not XML ends the loop with the fields unset, and perform
// then fills them from the status.
void parseError(const QByteArray& body, OssOutcome& outcome)
{
    QXmlStreamReader xml(body);
    QString element;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            element = xml.name().toString();
        } else if (xml.isCharacters() && !xml.isWhitespace()) {
            if (element == QLatin1String("Code"))
                outcome.code = xml.text().toString();
            else if (element == QLatin1String("Message"))
                outcome.message = xml.text().toString();
            else if (element == QLatin1String("RequestId"))
                outcome.requestId = xml.text().toString();
        } else if (xml.isEndElement()) {
            // Text that follows a closing tag must not be credited to the element just left.
            element.clear();
        }
    }
}

// Finds the first element of that name at any depth; the result is empty if there is none or the
// XML breaks off before it.
QString xmlValue(const QByteArray& body, const QString& name)
{
    QXmlStreamReader xml(body);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == name)
            return xml.readElementText();
    }
    return QString();
}

// Escapes separators as well: "a/b&c" becomes "a%2Fb%26c", so a value cannot break up the query.
QByteArray percentEncode(const QByteArray& value)
{
    return QUrl::toPercentEncoding(QString::fromUtf8(value));
}

} // namespace

OssClient::OssClient(const QString& endpoint, const QString& accessKeyId, const QString& accessKeySecret,
                     const OssClientConfiguration& configuration)
    : m_endpoint(endpoint)
    , m_accessKeyId(accessKeyId.toUtf8())
    , m_accessKeySecret(accessKeySecret.toUtf8())
    , m_configuration(configuration)
{
    ensureCurlGlobal();
    QString rest = endpoint.trimmed();
    const int schemeEnd = rest.indexOf(QLatin1String("://"));
    if (schemeEnd > 0) {
        m_scheme = rest.left(schemeEnd).toLower().toLatin1();
        rest = rest.mid(schemeEnd + 3);
    } else {
        m_scheme = "http";
    }
    // objectUrl adds its own slash after the host, so one left here would be doubled.
    while (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    m_host = rest.toUtf8();

    // A bucket cannot be a sub-domain of an IP address.
    const QString hostOnly = rest.section(QLatin1Char(':'), 0, 0);
    static const QRegularExpression ipv4(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){3}$"));
    // Path style gives "host/bucket/key", otherwise the URL is "bucket.host/key".
    m_pathStyle = configuration.pathStyle || rest.startsWith(QLatin1Char('[')) || ipv4.match(hostOnly).hasMatch()
                  || hostOnly.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

OssClient::~OssClient() = default;

void OssClient::disableRequest()
{
    // Stays in force until enableRequest: running transfers abort at their next progress callback,
    // and new ones fail before connecting.
    m_disabled = true;
}

void OssClient::enableRequest()
{
    m_disabled = false;
}

// Expects raw names and values and encodes them here. With an empty bucket the URL is just the
// host, and the key is not used.
QByteArray OssClient::objectUrl(const QString& bucket, const QString& key, const Params& query) const
{
    QByteArray url = m_scheme + "://";
    if (bucket.isEmpty())
        url += m_host + '/';
    else if (m_pathStyle)
        url += m_host + '/' + QUrl::toPercentEncoding(bucket) + '/' + OssSigner::encodeKey(key);
    else
        url += bucket.toUtf8() + '.' + m_host + '/' + OssSigner::encodeKey(key);
    char separator = '?';
    for (const auto& [name, value] : query) {
        url += separator + percentEncode(name);
        // A null value writes the bare name, as in "?uploads"; an empty but non-null one writes
        // "name=".
        if (!value.isNull())
            url += '=' + percentEncode(value);
        separator = '&';
    }
    return url;
}

// The order matters: the headers to be signed are added first, then the string to sign is built
// from them, and Authorization comes last because it holds the result.
OssOutcome OssClient::signedCall(Call& call, const QString& bucket, const QString& key) const
{
    QByteArray contentType;
    QByteArray contentMd5;
    if (!m_configuration.securityToken.isEmpty())
        call.headers.append(Param("x-oss-security-token", m_configuration.securityToken.toUtf8()));
    // A request with a body gets a definite Content-Type, because the signature covers it and
    // libcurl would otherwise add a type of its own to a POST.
    if (call.source || !call.body.isNull()) {
        bool hasType = false;
        for (const auto& [name, value] : call.headers)
            hasType = hasType || name.compare("Content-Type", Qt::CaseInsensitive) == 0;
        if (!hasType)
            call.headers.append(Param("Content-Type", "application/octet-stream"));
    }
    for (const auto& [name, value] : call.headers) {
        if (name.compare("Content-Type", Qt::CaseInsensitive) == 0)
            contentType = value;
        else if (name.compare("Content-MD5", Qt::CaseInsensitive) == 0)
            contentMd5 = value;
    }
    // Computed once, since the Date header and the signed text must be identical.
    const QByteArray date = OssSigner::httpDate(QDateTime::currentSecsSinceEpoch());
    call.headers.append(Param("Date", date));
    const QByteArray text = OssSigner::stringToSign(call.method, contentMd5, contentType, date,
                                                    OssSigner::canonicalHeaders(call.headers),
                                                    OssSigner::canonicalResource(bucket, key, call.query));
    call.headers.append(Param("Authorization", "OSS " + m_accessKeyId + ':' + OssSigner::sign(m_accessKeySecret, text)));
    call.url = objectUrl(bucket, key, call.query);
    return perform(call);
}

// Runs a request whose URL and headers are complete, and blocks until it ends. Success needs three
// things: no transport error, a 2xx status and, where expected, the exact number of bytes.
OssOutcome OssClient::perform(Call& call) const
{
    OssOutcome outcome;
    if (m_disabled.load()) {
        outcome.code = QStringLiteral("ClientError");
        outcome.message = QStringLiteral("requests are disabled");
        // The same curl code as for a transfer aborted midway, so callers can treat both cases
        // alike.
        outcome.curlCode = CURLE_ABORTED_BY_CALLBACK;
        return outcome;
    }

    CURL* curl = curl_easy_init();
    Transfer transfer;
    transfer.call = &call;
    transfer.curl = curl;
    transfer.disabled = &m_disabled;

    curl_slist* headerList = nullptr;
    // libcurl copies each string, so the temporaries may go. A header given as "Name:" without a
    // value is removed from the request rather than sent empty.
    for (const auto& [name, value] : call.headers)
        headerList = curl_slist_append(headerList,
                                       QByteArray(value.isEmpty() ? name + ':' : name + ": " + value).constData());
    // Stops libcurl from asking for "100 Continue" and waiting for the answer before it sends a
    // body.
    headerList = curl_slist_append(headerList, "Expect:");
    if (!call.source && call.body.isNull() && call.method != "POST")
        headerList = curl_slist_append(headerList, "Content-Type:");

    // Zeroed, so that a failure without a detailed text falls back to curl_easy_strerror below.
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, call.url.constData());
    // Requests run on several threads, where libcurl's signal-based timeouts must not be used.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &onWrite);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 256L * 1024); // fewer, larger writes into the sink
    // Without this libcurl does not call onProgress, and neither progress reports nor
    // disableRequest would reach a running transfer.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_configuration.connectTimeoutMs));
    // Gives up when less than one byte per second arrives for the configured time. There is no
    // limit on the total duration, so large files may take as long as they need.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(m_configuration.lowSpeedTimeSec));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Endpoints and signed URLs come from outside: no file://, ftp:// and the like.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // The configured file wins over the one CHttpClient supplies; if both are empty, libcurl keeps
    // its default certificates.
    const QByteArray caFile = !m_configuration.caFile.isEmpty() ? m_configuration.caFile.toLocal8Bit()
                                                                : QByteArray::fromStdString(CHttpClient::caFile());
    if (!caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
    // Directs the connection to another host or port, while the URL, and with it the Host header,
    // stays as signed.
    curl_slist* connectTo = nullptr;
    for (const QString& entry : m_configuration.connectTo)
        connectTo = curl_slist_append(connectTo, entry.toUtf8().constData());
    if (connectTo)
        curl_easy_setopt(curl, CURLOPT_CONNECT_TO, connectTo);

    if (call.method == "HEAD") {
        // Tells libcurl not to wait for a body, which a HEAD reply does not have even if it states
        // a length.
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (call.method == "PUT") {
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        if (call.source) {
            curl_easy_setopt(curl, CURLOPT_READFUNCTION, &onRead);
            curl_easy_setopt(curl, CURLOPT_READDATA, &transfer);
            // A known size is sent as Content-Length; onRead keeps to the same number.
            curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(call.sourceSize));
        } else {
            curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(0));
        }
    } else if (call.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl does not copy this buffer, so call.body must stay unchanged until the request is
        // over.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, call.body.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(call.body.size()));
    } else if (call.method != "GET") {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, call.method.constData());
    }

    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    // Has to be read before the handle is cleaned up. It stays 0 when no reply arrived.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headerList);
    curl_slist_free_all(connectTo);
    curl_easy_cleanup(curl);

    outcome.curlCode = code;
    outcome.httpStatus = static_cast<int>(status);
    outcome.headers = transfer.headers;
    outcome.requestId = QString::fromLatin1(transfer.headers.value("x-oss-request-id"));
    if (code != CURLE_OK) {
        outcome.code = QStringLiteral("ClientError");
        // The specific causes come first, because libcurl's own text would only say that a
        // callback aborted or that a write failed.
        if (code == CURLE_ABORTED_BY_CALLBACK && m_disabled.load())
            outcome.message = QStringLiteral("request aborted");
        else if (transfer.sinkFailed)
            outcome.message = QStringLiteral("writing the local file failed");
        else
            outcome.message = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(code));
        // The URL may carry a signature: log the host part only.
        qCInfo(lcOssClient).noquote() << "request failed:" << call.method
                                      << QUrl(QString::fromUtf8(call.url)).adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toString()
                                      << "curl" << code << outcome.message;
        return outcome;
    }
    // Redirects are not followed, so a 3xx status ends here as a failure as well.
    if (status < 200 || status >= 300) {
        parseError(transfer.errorBody, outcome);
        // A HEAD reply has no body to parse, so the code is derived from the status: 404 gives
        // NoSuchKey, 403 AccessDenied, others ServerError.
        if (outcome.code.isEmpty())
            outcome.code = status == 404 ? QStringLiteral("NoSuchKey")
                           : status == 403 ? QStringLiteral("AccessDenied")
                                           : QStringLiteral("ServerError");
        if (outcome.message.isEmpty())
            outcome.message = QStringLiteral("HTTP status %1").arg(status);
        outcome.body = transfer.errorBody;
        return outcome;
    }
    if (call.sink && call.expectedBytes >= 0 && transfer.written != call.expectedBytes) {
        outcome.code = QStringLiteral("ClientError");
        outcome.message = QStringLiteral("reply of %1 bytes where %2 were asked for")
                              .arg(transfer.written)
                              .arg(call.expectedBytes);
        return outcome;
    }
    if (!call.sink)
        outcome.body = transfer.errorBody;
    outcome.success = true;
    return outcome;
}

OssOutcome OssClient::getObject(const QString& bucket, const QString& key, QIODevice* sink, const QString& process,
                                const OssProgress& progress) const
{
    Call call;
    // Placed in the query, so that it is part of both the signed resource and the URL.
    if (!process.isEmpty())
        call.query.append(Param("x-oss-process", process.toUtf8()));
    call.sink = sink;
    call.progress = progress;
    return signedCall(call, bucket, key);
}

// Both ends are inclusive: first 0 and last 1048575 ask for 1048576 bytes. On failure the sink may
// already hold data, which the caller has to discard.
OssOutcome OssClient::getObjectRange(const QString& bucket, const QString& key, qint64 first, qint64 last,
                                     QIODevice* sink, const OssProgress& progress) const
{
    Call call;
    call.headers.append(Param("Range", "bytes=" + QByteArray::number(first) + '-' + QByteArray::number(last)));
    call.sink = sink;
    call.progress = progress;
    call.expectedBytes = last - first + 1;
    OssOutcome outcome = signedCall(call, bucket, key);
    if (outcome.isSuccess() && outcome.httpStatus != 206) {
        // A server that ignores the range sends the whole object.
        outcome.success = false;
        outcome.code = QStringLiteral("ClientError");
        outcome.message = QStringLiteral("range not honoured");
    }
    return outcome;
}

// The result is in outcome.headers, under lower-case names such as "content-length".
OssOutcome OssClient::headObject(const QString& bucket, const QString& key) const
{
    Call call;
    call.method = "HEAD";
    return signedCall(call, bucket, key);
}

// Uses neither the client's keys nor its endpoint, just its connection settings and the disable
// flag.
OssOutcome OssClient::getObjectByUrl(const QString& url, QIODevice* sink, const OssProgress& progress) const
{
    Call call;
    call.url = QUrl(url).toEncoded();
    call.sink = sink;
    call.progress = progress;
    return perform(call);
}

OssOutcome OssClient::putObject(const QString& bucket, const QString& key, QIODevice* source,
                                const OssProgress& progress) const
{
    Call call;
    call.method = "PUT";
    call.source = source;
    // Sends from the current position to the end: a file of 100 bytes at position 20 sends 80.
    call.sourceSize = source->size() - source->pos();
    call.progress = progress;
    return signedCall(call, bucket, key);
}

OssOutcome OssClient::putObjectByUrl(const QString& url, QIODevice* source, const OssProgress& progress) const
{
    Call call;
    call.method = "PUT";
    call.url = QUrl(url).toEncoded();
    call.source = source;
    call.sourceSize = source->size() - source->pos();
    call.progress = progress;
    // A signed upload URL was signed with an empty Content-Type.
    call.headers.append(Param("Content-Type", ""));
    return perform(call);
}

OssOutcome OssClient::initiateMultipartUpload(const QString& bucket, const QString& key) const
{
    Call call;
    call.method = "POST";
    call.query.append(Param("uploads", QByteArray()));
    // Empty but not null, so signedCall treats it as a body and signs a Content-Type for it.
    call.body = QByteArray("");
    OssOutcome outcome = signedCall(call, bucket, key);
    if (outcome.isSuccess()) {
        outcome.uploadId = xmlValue(outcome.body, QStringLiteral("UploadId"));
        // Parts cannot be sent without the id, so a 2xx reply that lacks it is turned into a
        // failure.
        if (outcome.uploadId.isEmpty()) {
            outcome.success = false;
            outcome.code = QStringLiteral("ClientError");
            outcome.message = QStringLiteral("no upload id in the reply");
        }
    }
    return outcome;
}

// The source must already stand at the start of the part; size bytes are read from there. The
// part's ETag, needed to complete the upload, comes back in outcome.headers under "etag".
OssOutcome OssClient::uploadPart(const QString& bucket, const QString& key, const QString& uploadId,
                                 int partNumber, QIODevice* source, qint64 size, const OssProgress& progress) const
{
    Call call;
    call.method = "PUT";
    call.query.append(Param("partNumber", QByteArray::number(partNumber)));
    call.query.append(Param("uploadId", uploadId.toUtf8()));
    call.source = source;
    call.sourceSize = size;
    call.progress = progress;
    return signedCall(call, bucket, key);
}

OssOutcome OssClient::completeMultipartUpload(const QString& bucket, const QString& key, const QString& uploadId,
                                              QList<OssUploadedPart> parts) const
{
    // Parts may have finished in any order, but the store expects ascending numbers. The list is a
    // copy, so the caller's order is kept.
    std::sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
    QByteArray xml = "<CompleteMultipartUpload>";
    for (const auto& part : parts) {
        // ETags usually include their quotation marks, which become &quot; here.
        xml += "<Part><PartNumber>" + QByteArray::number(part.number) + "</PartNumber><ETag>"
               + QString::fromLatin1(part.etag).toHtmlEscaped().toLatin1() + "</ETag></Part>";
    }
    xml += "</CompleteMultipartUpload>";
    Call call;
    call.method = "POST";
    call.query.append(Param("uploadId", uploadId.toUtf8()));
    call.headers.append(Param("Content-Type", "application/xml"));
    call.body = xml;
    return signedCall(call, bucket, key);
}

OssOutcome OssClient::abortMultipartUpload(const QString& bucket, const QString& key, const QString& uploadId) const
{
    Call call;
    call.method = "DELETE";
    // The upload id limits the DELETE to the unfinished upload; without it the same request would
    // delete the object itself.
    call.query.append(Param("uploadId", uploadId.toUtf8()));
    return signedCall(call, bucket, key);
}

// Builds a URL without sending anything. expires is a point in time in Unix seconds, not a
// duration, and takes the place of the date in the signed text.
QString OssClient::generatePresignedUrl(const QByteArray& verb, const QString& bucket, const QString& key,
                                        qint64 expires, const QString& process) const
{
    Params query;
    if (!m_configuration.securityToken.isEmpty())
        query.append(Param("security-token", m_configuration.securityToken.toUtf8()));
    if (!process.isEmpty())
        query.append(Param("x-oss-process", process.toUtf8()));
    const QByteArray expiresText = QByteArray::number(expires);
    // Content-MD5 and Content-Type are signed as empty, so whoever uses the URL must send neither;
    // putObjectByUrl removes the type for this reason.
    const QByteArray text = OssSigner::stringToSign(verb, QByteArray(), QByteArray(), expiresText, QByteArray(),
                                                    OssSigner::canonicalResource(bucket, key, query));
    // Added after signing, because these three carry the signature's own data and are not part of
    // the signed resource.
    query.append(Param("OSSAccessKeyId", m_accessKeyId));
    query.append(Param("Expires", expiresText));
    query.append(Param("Signature", OssSigner::sign(m_accessKeySecret, text)));
    return QString::fromUtf8(objectUrl(bucket, key, query));
}
