#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QIODevice;

// Settings of one client beyond endpoint and keys.
struct OssClientConfiguration
{
    QString securityToken;      // temporary credentials: sent and signed when not empty
    bool pathStyle = false;     // bucket in the path; always so for an endpoint given as an IP address
    QStringList connectTo;      // libcurl CONNECT_TO entries ("host:port:otherhost:otherport")
    QString caFile;             // extra CA bundle; empty: the process-wide one of CHttpClient
    int connectTimeoutMs = 10000;
    int lowSpeedTimeSec = 30;   // a transfer stalled this long fails
};

// Result of one operation: success, or the service's error code, message and request id.
struct OssOutcome
{
    bool isSuccess() const { return success; }

    bool success = false;
    int httpStatus = 0;
    int curlCode = 0;
    QString code;
    QString message;
    QString requestId;
    QByteArray body;                      // reply body when no sink took it
    QMap<QByteArray, QByteArray> headers; // reply headers, names in lower case
    QString uploadId;                     // initiateMultipartUpload
};

struct OssUploadedPart
{
    int number = 0;
    QByteArray etag;
    qint64 size = 0;
};

using OssProgress = std::function<void(qint64 transferred, qint64 total)>;

struct OssDownloadRequest
{
    QString bucket;
    QString key;
    QString filePath;
    QString checkpointDir; // empty: no checkpoint, an interrupted download starts over
    qint64 partSize = 8 * 1024 * 1024;
    int threadNum = 3;
    OssProgress progress;
};

struct OssUploadRequest
{
    QString bucket;
    QString key;
    QString filePath;
    QString checkpointDir;
    qint64 partSize = 8 * 1024 * 1024;
    int threadNum = 3;
    OssProgress progress;
};

// A small client of the object-storage REST protocol over libcurl: header
// signature V1, signed URLs, ranged and resumable transfers, image
// processing. Every call blocks; one client may be used from several
// threads at once.
class OssClient final
{
public:
    OssClient(const QString& endpoint, const QString& accessKeyId, const QString& accessKeySecret,
              const OssClientConfiguration& configuration = OssClientConfiguration());
    ~OssClient();
    OssClient(const OssClient&) = delete;
    OssClient& operator=(const OssClient&) = delete;

    // Aborts the requests in flight and fails new ones until enableRequest().
    void disableRequest();
    void enableRequest();
    bool isRequestDisabled() const { return m_disabled.load(); }

    QString endpoint() const { return m_endpoint; }

    // The object (or its processed form when process is set, "image/info" for
    // instance) written to sink.
    OssOutcome getObject(const QString& bucket, const QString& key, QIODevice* sink,
                         const QString& process = QString(), const OssProgress& progress = OssProgress()) const;
    // Bytes first..last (inclusive) of the object.
    OssOutcome getObjectRange(const QString& bucket, const QString& key, qint64 first, qint64 last,
                              QIODevice* sink, const OssProgress& progress = OssProgress()) const;
    OssOutcome headObject(const QString& bucket, const QString& key) const;
    // A complete URL, signed or public; sent without our own signature.
    OssOutcome getObjectByUrl(const QString& url, QIODevice* sink,
                              const OssProgress& progress = OssProgress()) const;

    OssOutcome putObject(const QString& bucket, const QString& key, QIODevice* source,
                         const OssProgress& progress = OssProgress()) const;
    OssOutcome putObjectByUrl(const QString& url, QIODevice* source,
                              const OssProgress& progress = OssProgress()) const;

    OssOutcome initiateMultipartUpload(const QString& bucket, const QString& key) const;
    // size bytes from the current position of source.
    OssOutcome uploadPart(const QString& bucket, const QString& key, const QString& uploadId, int partNumber,
                          QIODevice* source, qint64 size, const OssProgress& progress = OssProgress()) const;
    OssOutcome completeMultipartUpload(const QString& bucket, const QString& key, const QString& uploadId,
                                       QList<OssUploadedPart> parts) const;
    OssOutcome abortMultipartUpload(const QString& bucket, const QString& key, const QString& uploadId) const;

    // Ranged parts on several threads into filePath; completed parts are
    // kept in a checkpoint file so that a later call resumes.
    OssOutcome resumableDownloadObject(const OssDownloadRequest& request) const;
    // Multipart upload that resumes from its checkpoint; files smaller than
    // one part go up in one request.
    OssOutcome resumableUploadObject(const OssUploadRequest& request) const;

    // A URL that grants verb on the object until expires (seconds since 1970).
    QString generatePresignedUrl(const QByteArray& verb, const QString& bucket, const QString& key,
                                 qint64 expires, const QString& process = QString()) const;

    struct Call;

private:
    OssOutcome perform(Call& call) const;
    OssOutcome signedCall(Call& call, const QString& bucket, const QString& key) const;
    QByteArray objectUrl(const QString& bucket, const QString& key, const QList<QPair<QByteArray, QByteArray>>& query) const;

    QString m_endpoint;
    QByteArray m_scheme;
    QByteArray m_host; // host[:port]
    bool m_pathStyle = false;
    QByteArray m_accessKeyId;
    QByteArray m_accessKeySecret;
    OssClientConfiguration m_configuration;
    std::atomic<bool> m_disabled{false};
};
