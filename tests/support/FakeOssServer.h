#pragma once

#include "FakeHttpServer.h"

#include <QDateTime>
#include <QHash>
#include <QTemporaryDir>

// The object-storage peer of the tests: one bucket, objects kept in a
// temporary folder, requests checked against V1 header signatures or signed
// URLs of a test key, ranged reads, multipart uploads and the image
// processing ("image/info", resize, format) the client uses. Faults can be
// scripted and every request is recorded.
class FakeOssServer final : public FakeHttpServer
{
public:
    struct Recorded
    {
        QByteArray method;
        QString bucket;
        QString key;
        QMap<QString, QString> query; // decoded
        QMap<QByteArray, QByteArray> headers;
        QByteArray range;             // the Range header as sent
        QString process;              // x-oss-process
        bool signedUrl = false;       // authorised by a signed URL rather than a header
        int status = 0;
    };

    explicit FakeOssServer(const QString& bucket = QStringLiteral("test-bucket"),
                           const QString& accessKeyId = QStringLiteral("test-key-id"),
                           const QString& accessKeySecret = QStringLiteral("test-key-secret"));
    ~FakeOssServer() override;

    QString bucket() const { return m_bucket; }
    QString accessKeyId() const { return m_keyId; }
    QString accessKeySecret() const { return m_secret; }
    // The endpoint for clients: "http://127.0.0.1:<port>" (path style).
    QString endpoint() const { return baseUrl(); }

    // When set, every request must carry this temporary-credential token.
    void setSecurityToken(const QString& token);
    // A further key that may only add objects whose keys start with
    // keyPrefix and do not exist yet, by simple uploads of at most
    // maxObjectBytes each and maxObjects in all: no reading, replacing,
    // copying, deleting or multipart uploads. What a service hands out
    // before anyone has logged in. Each such key counts its own uploads.
    void setUploadOnlyKey(const QString& id, const QString& secret, const QString& keyPrefix,
                          qint64 maxObjectBytes, int maxObjects);
    void removeUploadOnlyKey(const QString& id);

    bool putObject(const QString& key, const QByteArray& data);
    bool hasObject(const QString& key) const;
    QByteArray object(const QString& key) const;
    int pendingUploads() const;

    // The next GET of key sends afterBytes bytes of its body, then drops the connection.
    void cutNextDownload(const QString& key, qint64 afterBytes);
    // The next request of method on key whose query holds queryPart (for
    // instance "partNumber=3") is answered with status and an error document.
    void failNext(const QByteArray& method, const QString& key, const QString& queryPart, int status = 500);

    QList<Recorded> requests() const;
    QList<Recorded> requests(const QByteArray& method, const QString& key) const;
    void clearRequests();

protected:
    Response handle(const Request& request) override;
    bool handleRaw(mg_connection* connection, const Request& request) override;
    // A request whose signature or key does not hold is refused before its
    // body is read, and so is one larger than its upload-only key allows.
    std::optional<Response> refuseUnread(const Request& head) override;

private:
    struct Object
    {
        QString file;
        QByteArray etag;
        qint64 size = 0;
        QDateTime modified;
    };
    struct Part
    {
        QString file;
        QByteArray etag;
    };
    struct Upload
    {
        QString key;
        QMap<int, Part> parts;
    };
    struct Fault
    {
        QByteArray method;
        QString key;
        QString queryPart;
        int status = 0;
        qint64 cutAfter = -1;
    };

    struct UploadKey
    {
        QString secret;
        QString prefix;
        qint64 maxBytes = 0;
        int objectsLeft = 0;
    };

    Recorded recordOf(const Request& request) const;
    Response serve(const Request& request, Recorded& recorded, mg_connection* connection, bool& streamed);
    // Checks the request's signature; uploadKeyId gets the upload-only key
    // it was signed with, if any. Changes nothing.
    Response checkSignature(const Request& request, const Recorded& recorded, QString* uploadKeyId) const;
    Response authorise(const Request& request, const Recorded& recorded);
    Response getObject(const Request& request, Recorded& recorded, mg_connection* connection, bool& streamed,
                       qint64 cutAfter);
    Response processImage(const Object& object, const QString& process) const;
    Response putObjectRequest(const Recorded& recorded, const Request& request);
    Response multipart(const Request& request, const Recorded& recorded);
    bool storeFile(const QString& key, const QString& file, const QByteArray& etag);
    QString newFilePath();

    static Response error(int status, const QString& code, const QString& message);

    const QString m_bucket;
    const QString m_keyId;
    const QString m_secret;
    QTemporaryDir m_dir;

    mutable QMutex m_mutex;
    QString m_token;
    QHash<QString, UploadKey> m_uploadKeys; // by key id
    QHash<QString, Object> m_objects;
    QHash<QString, Upload> m_uploads;
    QList<Fault> m_faults;
    QList<Recorded> m_requests;
    int m_fileCounter = 0;
};
