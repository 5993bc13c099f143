/*
 * Plays an object store over HTTP for tests: it checks signatures, keeps each object as a file in
 * a directory of its own, and can fail or cut chosen requests on demand. A request passes
 * refuseUnread() before its body is read, then handleRaw(), which turns it into a Recorded and
 * hands it to serve() for permission, scripted faults and the operation itself. Within these
 * checks a Response with status 0 means "go on"; another status is the answer to send. Handlers
 * run on several threads and share the objects, uploads, faults, upload keys and request log, all
 * under m_mutex. The lock is held for lookups and updates, not while bodies are written or
 * streamed, and newFilePath() and storeFile() take it themselves, so call them without it.
 */
#include "FakeOssServer.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QUrl>
#include <QUuid>
#include <QXmlStreamReader>

#include <civetweb.h>

#include <algorithm>
#include <thread>

namespace {

using Header = QPair<QByteArray, QByteArray>;

// Written here a second time, on purpose: the fake checks the client's
// signatures with code of its own.
const QStringList kSignedParameters{
    QStringLiteral("acl"),          QStringLiteral("uploads"),       QStringLiteral("uploadId"),
    QStringLiteral("partNumber"),   QStringLiteral("security-token"), QStringLiteral("x-oss-process"),
    QStringLiteral("response-content-type"), QStringLiteral("response-content-disposition"),
};

// Uses the C locale so that day and month names come out in English whatever the machine's
// language, and converts to UTC first because the GMT suffix is plain text.
QByteArray httpDate(const QDateTime& time)
{
    return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toLatin1() + " GMT";
}

// The quotes belong to the ETag and the suffix goes inside them, so a three-part upload ends in -3
// before the closing quote. Completing an upload compares this text byte for byte, quotes and
// upper case included.
QByteArray md5Etag(const QByteArray& digest, const QByteArray& suffix = QByteArray())
{
    return '"' + digest.toHex().toUpper() + suffix + '"';
}

// Feeds the file through the hash from disk and returns the raw 16 bytes, not hex. A file that
// can't be opened yields the MD5 of empty input, with no error reported.
QByteArray fileMd5(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (file.open(QIODevice::ReadOnly))
        hash.addData(&file);
    return hash.result();
}

// Builds one root element with flat children in the order given. Values are escaped, so a key such
// as a&b stays well-formed; root and field names are written as they are and must be valid element
// names.
QByteArray xmlDocument(const QByteArray& root, const QList<QPair<QByteArray, QString>>& fields)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + '>';
    for (const auto& [name, value] : fields)
        xml += '<' + name + '>' + value.toHtmlEscaped().toUtf8() + "</" + name + '>';
    return xml + "</" + root + ">\n";
}

} // namespace

FakeOssServer::FakeOssServer(const QString& bucket, const QString& accessKeyId, const QString& accessKeySecret)
    : m_bucket(bucket)
    , m_keyId(accessKeyId)
    , m_secret(accessKeySecret)
{
}

FakeOssServer::~FakeOssServer()
{
    stopServer();
}

// An empty token switches the token check off. checkSignature() copies the token for each request,
// so a change applies to signatures checked after it.
void FakeOssServer::setSecurityToken(const QString& token)
{
    QMutexLocker locker(&m_mutex);
    m_token = token;
}

// Raising the counter under the lock gives simultaneous uploads different names. An overwrite thus
// goes to a new file and leaves the current object untouched until storeFile() swaps the entry.
QString FakeOssServer::newFilePath()
{
    QMutexLocker locker(&m_mutex);
    return m_dir.filePath(QStringLiteral("f%1").arg(++m_fileCounter));
}

// Takes over a file that is already complete and closed, since the size is read from disk here.
// The map gets the new entry before the old file is deleted, both under one lock, so a lookup
// doesn't find an entry whose file has just been replaced.
bool FakeOssServer::storeFile(const QString& key, const QString& file, const QByteArray& etag)
{
    Object object;
    object.file = file;
    object.etag = etag;
    object.size = QFileInfo(file).size();
    object.modified = QDateTime::currentDateTimeUtc();
    QMutexLocker locker(&m_mutex);
    // For a new key this is empty, and there is nothing to delete.
    const QString old = m_objects.value(key).file;
    m_objects.insert(key, object);
    if (!old.isEmpty())
        QFile::remove(old);
    return true;
}

// Lets a test place an object directly, past signatures, scripted faults and the request log. It
// is false when the file can't be written in full, and the object stored before then stays as it
// was.
bool FakeOssServer::putObject(const QString& key, const QByteArray& data)
{
    const QString path = newFilePath();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return false;
    // Closing flushes the buffered bytes; without it storeFile() could record too small a size.
    file.close();
    return storeFile(key, path, md5Etag(QCryptographicHash::hash(data, QCryptographicHash::Md5)));
}

bool FakeOssServer::hasObject(const QString& key) const
{
    QMutexLocker locker(&m_mutex);
    return m_objects.contains(key);
}

// Only the path lookup is locked; the file is read afterwards. An empty result can mean an unknown
// key, an unreadable file or an empty object, and hasObject() tells the first from the last.
QByteArray FakeOssServer::object(const QString& key) const
{
    QString path;
    {
        QMutexLocker locker(&m_mutex);
        path = m_objects.value(key).file;
    }
    QFile file(path);
    return !path.isEmpty() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Counts uploads that were started and neither completed nor aborted, so a test can see whether a
// client cleaned up after itself.
int FakeOssServer::pendingUploads() const
{
    QMutexLocker locker(&m_mutex);
    return m_uploads.size();
}

// Queues a one-time fault whose status of 0 means "serve it, but stop early". With a 1000-byte
// object and afterBytes 300, the client is told Content-Length 1000 and receives 300 bytes before
// the connection ends. The empty query part matches whatever query the GET has.
void FakeOssServer::cutNextDownload(const QString& key, qint64 afterBytes)
{
    QMutexLocker locker(&m_mutex);
    m_faults.append({"GET", key, QString(), 0, afterBytes});
}

// Queues a one-time error answer. The query part is looked for in the decoded query written as
// name=value& pairs sorted by name, so "partNumber=2&" hits part 2 alone, while "partNumber=2"
// would hit part 20 as well. The status must not be 0, which stands for a cut instead of an error;
// the -1 means no cut.
void FakeOssServer::failNext(const QByteArray& method, const QString& key, const QString& queryPart, int status)
{
    QMutexLocker locker(&m_mutex);
    m_faults.append({method, key, queryPart, status, -1});
}

// Returns a snapshot, so a test can walk through it while further requests are being logged.
QList<FakeOssServer::Recorded> FakeOssServer::requests() const
{
    QMutexLocker locker(&m_mutex);
    return m_requests;
}

// Filters a snapshot from the other overload, which does the locking. Method and key must match
// exactly, and the order of arrival is kept.
QList<FakeOssServer::Recorded> FakeOssServer::requests(const QByteArray& method, const QString& key) const
{
    QList<Recorded> matching;
    for (const auto& recorded : requests()) {
        if (recorded.method == method && recorded.key == key)
            matching.append(recorded);
    }
    return matching;
}

void FakeOssServer::clearRequests()
{
    QMutexLocker locker(&m_mutex);
    m_requests.clear();
}

// Puts the code and message into an XML error body with a fixed request id, so answers are the
// same from run to run.
FakeOssServer::Response FakeOssServer::error(int status, const QString& code, const QString& message)
{
    Response response;
    response.status = status;
    response.contentType = "application/xml";
    response.body = xmlDocument("Error", {{"Code", code},
                                          {"Message", message},
                                          {"RequestId", QStringLiteral("fake-request")},
                                          {"HostId", QStringLiteral("127.0.0.1")}});
    response.headers.append(Header("x-oss-request-id", "fake-request"));
    return response;
}

// The base class requires this method, but handleRaw() answers each request and returns true, so
// the normal path doesn't lead here.
FakeOssServer::Response FakeOssServer::handle(const Request&)
{
    return error(500, QStringLiteral("InternalError"), QStringLiteral("not reached"));
}

// Setting an id again replaces its whole entry, which also refills the number of objects it may
// still add.
void FakeOssServer::setUploadOnlyKey(const QString& id, const QString& secret, const QString& keyPrefix,
                                     qint64 maxObjectBytes, int maxObjects)
{
    QMutexLocker locker(&m_mutex);
    m_uploadKeys.insert(id, UploadKey{secret, keyPrefix, maxObjectBytes, maxObjects});
}

void FakeOssServer::removeUploadOnlyKey(const QString& id)
{
    QMutexLocker locker(&m_mutex);
    m_uploadKeys.remove(id);
}

// Rebuilds the text the client should have signed, computes its HMAC-SHA1 with the key's secret
// and compares the Base64 forms. Status 0 means the signature holds. uploadKeyId is filled only
// for a key other than the main one, and already before the signature is compared, so callers must
// look at the status first.
FakeOssServer::Response FakeOssServer::checkSignature(const Request& request, const Recorded& recorded,
                                                      QString* uploadKeyId) const
{
    QString token;
    {
        QMutexLocker locker(&m_mutex);
        token = m_token;
    }
    // The signed resource names the bucket even when the request named it in the Host header. With
    // signed parameters it reads, for instance, /bucket/key?partNumber=2&uploadId=X, in name order
    // and with decoded values.
    QByteArray resource = '/' + recorded.bucket.toUtf8() + '/' + recorded.key.toUtf8();
    QStringList names = recorded.query.keys(); // sorted by QMap
    char separator = '?';
    for (const QString& name : names) {
        if (!kSignedParameters.contains(name))
            continue;
        resource += separator + name.toUtf8();
        const QString value = recorded.query.value(name);
        // A parameter without a value is signed as its bare name: ?uploads, with no equals sign.
        if (!value.isEmpty())
            resource += '=' + value.toUtf8();
        separator = '&';
    }
    QByteArray ossHeaders;
    // The header map is sorted and its names are in lower case, which gives the fixed order that
    // both sides must sign. Each line ends in a newline, so the resource can follow directly.
    for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it) {
        if (it.key().startsWith("x-oss-"))
            ossHeaders += it.key() + ':' + it.value().trimmed() + '\n';
    }

    QByteArray id;
    QByteArray signature;
    QByteArray time;
    const QByteArray authorization = request.header("authorization");
    if (authorization.startsWith("OSS ")) {
        // The signature is Base64 and holds no colon, so the last colon is the divider. In "OSS
        // abc:c2ln" it is at position 7, giving the id abc and the signature c2ln.
        const int colon = authorization.lastIndexOf(':');
        id = authorization.mid(4, colon - 4);
        signature = authorization.mid(colon + 1);
        time = request.header("date");
        if (!token.isEmpty() && request.header("x-oss-security-token") != token.toUtf8())
            return error(403, QStringLiteral("InvalidSecurityToken"), QStringLiteral("security token missing or wrong"));
    } else if (recorded.query.contains(QStringLiteral("Signature"))) {
        id = recorded.query.value(QStringLiteral("OSSAccessKeyId")).toUtf8();
        signature = recorded.query.value(QStringLiteral("Signature")).toUtf8();
        // In a signed URL the expiry time takes the place that the Date header has in the signed
        // text.
        time = recorded.query.value(QStringLiteral("Expires")).toUtf8();
        // Expires is in seconds since the epoch. A missing or non-numeric value reads as 0 and so
        // counts as expired.
        if (time.toLongLong() < QDateTime::currentSecsSinceEpoch())
            return error(403, QStringLiteral("AccessDenied"), QStringLiteral("Request has expired."));
        // A URL can't carry the token header, so the token comes as a query parameter, which is
        // among the signed ones.
        if (!token.isEmpty() && recorded.query.value(QStringLiteral("security-token")) != token)
            return error(403, QStringLiteral("InvalidSecurityToken"), QStringLiteral("security token missing or wrong"));
    } else {
        return error(403, QStringLiteral("AccessDenied"), QStringLiteral("anonymous access is forbidden"));
    }
    QString secret = m_secret;
    if (id != m_keyId.toUtf8()) {
        QMutexLocker locker(&m_mutex);
        const auto found = m_uploadKeys.constFind(QString::fromUtf8(id));
        if (found == m_uploadKeys.cend())
            return error(403, QStringLiteral("InvalidAccessKeyId"), QStringLiteral("unknown access key id"));
        // The secret and id are copied while the lock is held, because the entry may be removed as
        // soon as it is released.
        secret = found->secret;
        *uploadKeyId = found.key();
    }
    // Missing headers still take up their line: a plain GET signs "GET", two empty lines, the time
    // and then the resource. Leaving out an empty line would make the signatures differ.
    const QByteArray text = request.method + '\n' + request.header("content-md5") + '\n'
                            + request.header("content-type") + '\n' + time + '\n' + ossHeaders + resource;
    const QByteArray expected
        = QMessageAuthenticationCode::hash(text, secret.toUtf8(), QCryptographicHash::Sha1).toBase64();
    if (signature != expected)
        return error(403, QStringLiteral("SignatureDoesNotMatch"), QStringLiteral("signature does not match"));
    Response ok;
    // Response starts at 200, so the "go on" mark has to be set explicitly.
    ok.status = 0;
    return ok;
}

// Adds the limits of upload-only keys to the signature check; the main key is done once its
// signature holds. It runs once the body has been read, so it measures the real size. The check
// and the countdown share one lock, so two simultaneous uploads can't both take the last place.
FakeOssServer::Response FakeOssServer::authorise(const Request& request, const Recorded& recorded)
{
    QString uploadKeyId;
    const Response checked = checkSignature(request, recorded, &uploadKeyId);
    if (checked.status != 0 || uploadKeyId.isEmpty())
        return checked;
    // An upload-only key: new objects under its prefix by a simple upload,
    // never over an existing object; each one small, and only so many of
    // them for this key.
    QMutexLocker locker(&m_mutex);
    // Looked up again because the lock was released after checkSignature(), and the key may have
    // been removed since.
    const auto key = m_uploadKeys.find(uploadKeyId);
    if (key == m_uploadKeys.end())
        return error(403, QStringLiteral("InvalidAccessKeyId"), QStringLiteral("unknown access key id"));
    // The empty query rules out multipart uploads and also signed URLs, whose signature is in the
    // query.
    const bool allowed = request.method == "PUT" && recorded.query.isEmpty() && recorded.key.startsWith(key->prefix)
        && !m_objects.contains(recorded.key) && request.header("x-oss-copy-source").isEmpty();
    if (!allowed)
        return error(403, QStringLiteral("AccessDenied"), QStringLiteral("this key may only add new objects"));
    if (request.body.size() > key->maxBytes)
        return error(413, QStringLiteral("EntityTooLarge"), QStringLiteral("too large for this key"));
    if (key->objectsLeft <= 0)
        return error(403, QStringLiteral("QuotaExceeded"), QStringLiteral("this key has added all it may"));
    // Spent on permission, not on storing: an upload that then meets a scripted fault or fails its
    // Content-MD5 check has used up one object.
    --key->objectsLeft;
    return checked;
}

// The signature covers the method, headers and resource but not the body itself, so it can be
// checked before the body arrives. An upload-only key is also held to its size limit by the
// declared Content-Length; a missing one reads as 0 and is left to authorise(), which measures the
// body. The object countdown isn't touched here.
std::optional<FakeOssServer::Response> FakeOssServer::refuseUnread(const Request& head)
{
    Recorded recorded = recordOf(head);
    QString uploadKeyId;
    Response refused = checkSignature(head, recorded, &uploadKeyId);
    if (refused.status == 0 && !uploadKeyId.isEmpty()) {
        QMutexLocker locker(&m_mutex);
        const auto key = m_uploadKeys.constFind(uploadKeyId);
        if (key != m_uploadKeys.cend() && head.header("content-length").toLongLong() > key->maxBytes)
            refused = error(413, QStringLiteral("EntityTooLarge"), QStringLiteral("too large for this key"));
    }
    if (refused.status == 0)
        return std::nullopt;
    // A refused request goes no further, so it is logged here. One that passes is logged later in
    // handleRaw() or getObject(), and so appears once.
    recorded.status = refused.status;
    QMutexLocker locker(&m_mutex);
    m_requests.append(recorded);
    return refused;
}

FakeOssServer::Recorded FakeOssServer::recordOf(const Request& request) const
{
    Recorded recorded;
    recorded.method = request.method;
    recorded.headers = request.headers;
    recorded.range = request.header("range");

    // Virtual-host style names the bucket in Host, path style in the path.
    const QString host = QString::fromUtf8(request.header("host")).section(QLatin1Char(':'), 0, 0);
    QString path = request.path;
    // With bucket b, Host b.localhost:8080 and path /a/x.txt give the key a/x.txt. With another
    // host the path /b/a/x.txt gives bucket b and the same key, since only the first slash
    // divides.
    if (host.startsWith(m_bucket + QLatin1Char('.'))) {
        recorded.bucket = m_bucket;
        recorded.key = path.mid(1);
    } else {
        path = path.mid(1);
        recorded.bucket = path.section(QLatin1Char('/'), 0, 0);
        recorded.key = path.section(QLatin1Char('/'), 1);
    }
    // The raw query is split before decoding, so an encoded & or = inside a value doesn't break it
    // apart. Only the first equals sign divides, which keeps Base64 padding in the value. A name
    // without one gets an empty value, and when a name is repeated the last value wins.
    for (const QString& pair : request.query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const int equals = pair.indexOf(QLatin1Char('='));
        const QString name = QUrl::fromPercentEncoding(pair.left(equals).toUtf8());
        const QString value = equals < 0 ? QString() : QUrl::fromPercentEncoding(pair.mid(equals + 1).toUtf8());
        recorded.query.insert(name, value);
    }
    recorded.process = recorded.query.value(QStringLiteral("x-oss-process"));
    recorded.signedUrl = recorded.query.contains(QStringLiteral("Signature"));
    return recorded;
}

// There are two ways to answer. Either serve() returns a whole response, which is logged and
// written here, or getObject() has logged and sent it already and set streamed, so the returned
// response is ignored.
bool FakeOssServer::handleRaw(mg_connection* connection, const Request& request)
{
    Recorded recorded = recordOf(request);

    bool streamed = false;
    Response response = serve(request, recorded, connection, streamed);
    if (!streamed) {
        recorded.status = response.status;
        {
            // Logged before the answer is written, so a test that has its answer also finds the
            // request in requests().
            QMutexLocker locker(&m_mutex);
            m_requests.append(recorded);
        }
        if (!response.drop)
            writeResponse(connection, response);
    }
    return true;
}

// The order matters. Permission comes before the faults, so a wrongly signed request doesn't use
// up a scripted one. Multipart comes before the plain methods, because PUT and DELETE with an
// uploadId act on parts and uploads, not on the object.
FakeOssServer::Response FakeOssServer::serve(const Request& request, Recorded& recorded, mg_connection* connection,
                                             bool& streamed)
{
    const Response denied = authorise(request, recorded);
    if (denied.status != 0)
        return denied;
    if (recorded.bucket != m_bucket)
        return error(404, QStringLiteral("NoSuchBucket"), QStringLiteral("no such bucket"));

    // -1 means no cut; 0 is a real cut that sends the headers and no body.
    qint64 cutAfter = -1;
    {
        QMutexLocker locker(&m_mutex);
        // The oldest matching fault is taken, and one per request, so two equal failNext() calls
        // fail two requests in a row.
        for (int i = 0; i < m_faults.size(); ++i) {
            const Fault& fault = m_faults.at(i);
            QString queryText;
            for (auto it = recorded.query.cbegin(); it != recorded.query.cend(); ++it)
                queryText += it.key() + QLatin1Char('=') + it.value() + QLatin1Char('&');
            if (fault.method != request.method || fault.key != recorded.key || !queryText.contains(fault.queryPart))
                continue;
            // Taken out by value: removing the entry ends the life of what the reference fault
            // points to, so only taken may be used from here on.
            const Fault taken = m_faults.takeAt(i);
            if (taken.status != 0)
                return error(taken.status, QStringLiteral("InternalError"), QStringLiteral("scripted failure"));
            cutAfter = taken.cutAfter;
            break;
        }
    }

    const bool multipartRequest = recorded.query.contains(QStringLiteral("uploads"))
                                  || recorded.query.contains(QStringLiteral("uploadId"));
    if (multipartRequest)
        return multipart(request, recorded);
    if (request.method == "GET" || request.method == "HEAD")
        return getObject(request, recorded, connection, streamed, cutAfter);
    if (request.method == "PUT")
        return putObjectRequest(recorded, request);
    if (request.method == "DELETE") {
        QMutexLocker locker(&m_mutex);
        // take() yields an empty Object for an unknown key, so deleting something that isn't there
        // is answered 204 too.
        const Object object = m_objects.take(recorded.key);
        QFile::remove(object.file);
        Response response;
        response.status = 204;
        return response;
    }
    return error(405, QStringLiteral("MethodNotAllowed"), QStringLiteral("method not allowed"));
}

FakeOssServer::Response FakeOssServer::getObject(const Request& request, Recorded& recorded,
                                                 mg_connection* connection, bool& streamed, qint64 cutAfter)
{
    // A copy lets the download run without the lock, so a slow client doesn't hold up other
    // requests.
    Object object;
    {
        QMutexLocker locker(&m_mutex);
        if (!m_objects.contains(recorded.key))
            return error(404, QStringLiteral("NoSuchKey"), QStringLiteral("The specified key does not exist."));
        object = m_objects.value(recorded.key);
    }
    if (!recorded.process.isEmpty()) {
        // Image codecs need more stack than CivetWeb's worker threads have.
        Response processed;
        std::thread worker([&] { processed = processImage(object, recorded.process); });
        // Joined at once because the lambda refers to these locals; the thread is there for its
        // stack, not to work in parallel.
        worker.join();
        return processed;
    }

    Response response;
    response.contentType = "application/octet-stream";
    response.headers.append(Header("ETag", object.etag));
    response.headers.append(Header("Last-Modified", httpDate(object.modified)));
    response.headers.append(Header("Accept-Ranges", "bytes"));
    response.headers.append(Header("x-oss-request-id", "fake-request"));
    if (request.method == "HEAD") {
        // The response has no body to take a length from, so the object's size is given as a
        // header.
        response.headers.append(Header("Content-Length", QByteArray::number(object.size)));
        return response;
    }

    // Both ends are inclusive. For a 1000-byte object, bytes=0-99 gives 100 bytes, bytes=900-
    // gives 900 to 999, and bytes=900-5000 is clipped to the same. An empty object without a range
    // has last = -1, hence length 0.
    qint64 first = 0;
    qint64 last = object.size - 1;
    if (!recorded.range.isEmpty()) {
        const QByteArray spec = recorded.range.mid(recorded.range.indexOf('=') + 1);
        const QByteArray from = spec.left(spec.indexOf('-'));
        const QByteArray to = spec.mid(spec.indexOf('-') + 1);
        bool ok = recorded.range.startsWith("bytes=") && spec.count('-') == 1;
        if (from.isEmpty()) {
            // With no start, the number is a count from the end: bytes=-200 of 1000 starts at 800.
            // A count above the size starts at 0 and sends everything.
            first = std::max<qint64>(0, object.size - to.toLongLong(&ok));
        } else {
            first = from.toLongLong(&ok);
            if (ok && !to.isEmpty())
                last = std::min(last, to.toLongLong(&ok));
        }
        // A start at or past the end, such as bytes=1000- for 1000 bytes, can't be served; this
        // covers every range on an empty object.
        if (!ok || first > last || first >= object.size)
            return error(416, QStringLiteral("InvalidRange"), QStringLiteral("The requested range is not satisfiable"));
        response.status = 206;
        response.headers.append(Header("Content-Range", "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last)
                                                      + '/' + QByteArray::number(object.size)));
    }
    const qint64 length = last - first + 1;

    // Logged before the first byte goes out, for the same reason as in handleRaw(). Once streamed
    // is set, the returns below merely end the work; their response isn't sent.
    recorded.status = response.status;
    {
        QMutexLocker locker(&m_mutex);
        m_requests.append(recorded);
    }
    streamed = true;

    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + (response.status == 206 ? " Partial Content" : " OK") + "\r\n";
    for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    // The length is that of the full range even when a cut is due, so the client can tell that the
    // body ended early. Closing the connection marks that end.
    head += "Content-Type: application/octet-stream\r\nContent-Length: " + QByteArray::number(length)
            + "\r\nConnection: close\r\n\r\n";
    if (mg_write(connection, head.constData(), static_cast<size_t>(head.size())) <= 0)
        return response;

    QFile file(object.file);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(first))
        return response;
    // A cut beyond the range changes nothing: the smaller of the two counts.
    qint64 left = cutAfter >= 0 ? std::min(length, cutAfter) : length;
    // Sending in pieces of 256 KiB keeps memory use the same for large objects.
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    while (left > 0) {
        const qint64 n = file.read(buffer.data(), std::min<qint64>(left, buffer.size()));
        // Ends on a read failure, an early end of file, or a client that has gone away; the client
        // sees a short body.
        if (n <= 0 || mg_write(connection, buffer.constData(), static_cast<size_t>(n)) <= 0)
            break;
        left -= n;
    }
    return response;
}

// Works through a process such as image/resize,m_lfit,w_400,h_400/quality,q_80/format,png from
// left to right. Resizing acts on the image at once, while quality and format are only noted and
// applied in the single encoding at the end. An unknown step is answered 400, so a client's typing
// error shows up in the test.
FakeOssServer::Response FakeOssServer::processImage(const Object& object, const QString& process) const
{
    const QStringList steps = process.split(QLatin1Char('/'));
    if (steps.value(0) != QLatin1String("image") || steps.size() < 2)
        return error(400, QStringLiteral("InvalidArgument"), QStringLiteral("unknown process"));
    QImageReader reader(object.file);
    // Must be asked before read(): once the image has been read, the reader may no longer report a
    // format.
    const QByteArray sourceFormat = reader.format();
    QImage image = reader.read();
    if (image.isNull())
        return error(400, QStringLiteral("BadRequest"), QStringLiteral("the object is not an image"));

    Response response;
    // info is accepted only as the sole step; combined with others it falls through to the unknown
    // operations. Each value is a string in an object of its own, numbers included.
    if (steps.size() == 2 && steps.at(1) == QLatin1String("info")) {
        const auto field = [](const QString& value) { return QJsonObject{{QStringLiteral("value"), value}}; };
        const QJsonObject info{{QStringLiteral("FileSize"), field(QString::number(object.size))},
                               {QStringLiteral("Format"), field(QString::fromLatin1(sourceFormat))},
                               {QStringLiteral("ImageHeight"), field(QString::number(image.height()))},
                               {QStringLiteral("ImageWidth"), field(QString::number(image.width()))}};
        response.contentType = "application/json";
        response.body = QJsonDocument(info).toJson(QJsonDocument::Compact);
        return response;
    }

    // Without a format step the image keeps its source format, and -1 leaves the quality to the
    // writer's default.
    QByteArray format = sourceFormat;
    int quality = -1;
    for (int i = 1; i < steps.size(); ++i) {
        const QStringList args = steps.at(i).split(QLatin1Char(','));
        const QString op = args.value(0);
        if (op == QLatin1String("resize")) {
            // Both sides are needed, since a missing or unreadable one stays 0 and is refused
            // below. An 800x600 image with w_400,h_400 becomes 400x300, and a 200x100 one stays as
            // it is.
            int width = 0;
            int height = 0;
            for (const QString& arg : args.mid(1)) {
                if (arg.startsWith(QLatin1String("w_")))
                    width = arg.mid(2).toInt();
                else if (arg.startsWith(QLatin1String("h_")))
                    height = arg.mid(2).toInt();
                else if (arg != QLatin1String("m_lfit"))
                    return error(400, QStringLiteral("InvalidArgument"), QStringLiteral("unknown resize argument"));
            }
            if (width <= 0 || height <= 0)
                return error(400, QStringLiteral("InvalidArgument"), QStringLiteral("bad size"));
            // m_lfit: the largest image that fits in the box; never enlarged.
            if (image.width() > width || image.height() > height)
                image = image.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        } else if (op == QLatin1String("quality")) {
            // Skips a two-character prefix, so q_80 gives 80.
            quality = args.value(1).mid(2).toInt();
        } else if (op == QLatin1String("format")) {
            // Not checked here: a name the writer doesn't know makes write() fail below, which is
            // answered 400.
            format = args.value(1).toLatin1();
        } else {
            return error(400, QStringLiteral("InvalidArgument"), QStringLiteral("unknown operation"));
        }
    }
    // The buffer writes straight into response.body, so the encoded image needs no further copy.
    QBuffer out(&response.body);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, format);
    writer.setQuality(quality);
    if (!writer.write(image))
        return error(400, QStringLiteral("InvalidArgument"), QStringLiteral("unsupported format"));
    response.contentType = "image/" + format;
    return response;
}

// Stores a simple upload. The same digest serves twice: in Base64 against the optional
// Content-MD5, and in hex as the ETag. The body goes to a fresh file first, so a failed write
// leaves the earlier object in place.
FakeOssServer::Response FakeOssServer::putObjectRequest(const Recorded& recorded, const Request& request)
{
    const QByteArray digest = QCryptographicHash::hash(request.body, QCryptographicHash::Md5);
    const QByteArray contentMd5 = request.header("content-md5");
    if (!contentMd5.isEmpty() && contentMd5 != digest.toBase64())
        return error(400, QStringLiteral("InvalidDigest"), QStringLiteral("Content-MD5 does not match"));
    const QString path = newFilePath();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(request.body) != request.body.size())
        return error(500, QStringLiteral("InternalError"), QStringLiteral("cannot store"));
    file.close();
    // Stored before the answer is built, so a client can fetch the object as soon as its upload is
    // confirmed.
    storeFile(recorded.key, path, md5Etag(digest));
    Response response;
    response.contentType.clear();
    response.headers.append(Header("ETag", md5Etag(digest)));
    response.headers.append(Header("x-oss-request-id", "fake-request"));
    return response;
}

// Handles the life of a multipart upload: POST with uploads starts it, PUT adds a part, DELETE
// aborts it and POST with uploadId joins the parts. All but the start must name an open upload.
FakeOssServer::Response FakeOssServer::multipart(const Request& request, const Recorded& recorded)
{
    Response response;
    response.headers.append(Header("x-oss-request-id", "fake-request"));
    if (request.method == "POST" && recorded.query.contains(QStringLiteral("uploads"))) {
        const QString id = QUuid::createUuid().toString(QUuid::Id128).toUpper();
        {
            QMutexLocker locker(&m_mutex);
            m_uploads.insert(id, Upload{recorded.key, {}});
        }
        response.contentType = "application/xml";
        response.body = xmlDocument("InitiateMultipartUploadResult",
                                    {{"Bucket", recorded.bucket}, {"Key", recorded.key}, {"UploadId", id}});
        return response;
    }

    const QString id = recorded.query.value(QStringLiteral("uploadId"));
    {
        QMutexLocker locker(&m_mutex);
        // The upload has to belong to this key as well; an id used with another key is treated as
        // unknown.
        if (!m_uploads.contains(id) || m_uploads.value(id).key != recorded.key)
            return error(404, QStringLiteral("NoSuchUpload"), QStringLiteral("The specified upload does not exist."));
    }

    if (request.method == "PUT") {
        bool ok = false;
        const int number = recorded.query.value(QStringLiteral("partNumber")).toInt(&ok);
        if (!ok || number < 1 || number > 10000)
            return error(400, QStringLiteral("InvalidArgument"), QStringLiteral("bad part number"));
        const QString path = newFilePath();
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(request.body) != request.body.size())
            return error(500, QStringLiteral("InternalError"), QStringLiteral("cannot store"));
        file.close();
        const QByteArray etag = md5Etag(QCryptographicHash::hash(request.body, QCryptographicHash::Md5));
        {
            QMutexLocker locker(&m_mutex);
            // Sending a part number again replaces the earlier entry, so the final list must then
            // carry the newer ETag.
            m_uploads[id].parts.insert(number, Part{path, etag});
        }
        response.contentType.clear();
        response.headers.append(Header("ETag", etag));
        return response;
    }

    if (request.method == "DELETE") {
        QMutexLocker locker(&m_mutex);
        // Taking the entry out first ends the upload: later requests with this id get 404.
        const Upload upload = m_uploads.take(id);
        for (const Part& part : upload.parts)
            QFile::remove(part.file);
        response.status = 204;
        response.contentType.clear();
        return response;
    }

    if (request.method != "POST")
        return error(405, QStringLiteral("MethodNotAllowed"), QStringLiteral("method not allowed"));

    // Complete: the listed parts, in ascending order, each with its ETag.
    QList<QPair<int, QByteArray>> listed;
    QXmlStreamReader xml(request.body);
    // Keeps the latest PartNumber until its ETag is read, so within a part the number must come
    // first.
    int number = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("PartNumber"))
            number = xml.readElementText().toInt();
        else if (xml.name() == QLatin1String("ETag"))
            listed.append({number, xml.readElementText().toLatin1()});
    }
    Upload upload;
    {
        QMutexLocker locker(&m_mutex);
        // Works on a copy so that joining large parts doesn't hold the lock. The entry itself
        // stays until the object is stored, so after a refused list the client can try again with
        // the same id.
        upload = m_uploads.value(id);
    }
    // The loop above also ends on a parse error, so the error has to be checked here before the
    // list is used.
    if (xml.hasError() || listed.isEmpty())
        return error(400, QStringLiteral("MalformedXML"), QStringLiteral("bad part list"));
    const QString path = newFilePath();
    QFile target(path);
    if (!target.open(QIODevice::WriteOnly))
        return error(500, QStringLiteral("InternalError"), QStringLiteral("cannot store"));
    int previous = 0;
    for (const auto& [partNumber, etag] : listed) {
        // Numbers must rise strictly from 1: the list 1, 3 is accepted, while 2, 1 or 1, 1 is
        // refused.
        if (partNumber <= previous || !upload.parts.contains(partNumber)
            || upload.parts.value(partNumber).etag != etag) {
            target.remove();
            return error(400, QStringLiteral("InvalidPart"), QStringLiteral("a listed part is missing or differs"));
        }
        previous = partNumber;
        QFile part(upload.parts.value(partNumber).file);
        if (!part.open(QIODevice::ReadOnly))
            return error(500, QStringLiteral("InternalError"), QStringLiteral("lost part"));
        target.write(part.readAll());
    }
    // Closed first because fileMd5() and storeFile() go back to the file by its path and need all
    // its bytes on disk.
    target.close();
    // The digest of the joined bytes, followed by a dash and the number of listed parts.
    const QByteArray etag = md5Etag(fileMd5(path), '-' + QByteArray::number(listed.size()));
    storeFile(recorded.key, path, etag);
    {
        // Locked only now, since storeFile() takes the lock itself. By the time pendingUploads()
        // drops, the object is in place. The files of uploaded parts that weren't listed are
        // deleted too.
        QMutexLocker locker(&m_mutex);
        const Upload done = m_uploads.take(id);
        for (const Part& part : done.parts)
            QFile::remove(part.file);
    }
    response.contentType = "application/xml";
    response.body = xmlDocument("CompleteMultipartUploadResult",
                                {{"Bucket", recorded.bucket}, {"Key", recorded.key}, {"ETag", QString::fromLatin1(etag)}});
    return response;
}
