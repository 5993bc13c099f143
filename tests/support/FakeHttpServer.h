#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QWaitCondition>

#include <memory>
#include <optional>

class QThreadPool;

struct mg_connection;
struct mg_context;

// Base of the fake HTTP peers: a CivetWeb server on 127.0.0.1 with a random
// port and threads of its own. Subclasses answer requests in handle(); those
// that stream (ranges, large bodies) may take the raw connection instead.
class FakeHttpServer
{
public:
    struct Request
    {
        QByteArray method;
        QString path;  // decoded, without the query
        QString query; // raw query text
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
        QString remoteAddress; // the asking side's address, as "127.0.0.2"

        QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    };

    struct Response
    {
        int status = 200;
        QByteArray contentType = "application/json; charset=utf-8";
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        int delayMs = 0;   // wait before answering (time-out tests); cut short by stop()
        bool drop = false; // close the connection without any answer
    };

    FakeHttpServer();
    virtual ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    // Starts listening on 127.0.0.1 (plain http), on port or, when 0, on a
    // free one.
    bool start(quint16 port = 0);
    void stop();

    // Requests whose body is longer are answered 413 before their body is
    // read, and their connection closed (0, the default: no limit). Set
    // before start().
    void setMaxBodyBytes(qint64 bytes) { m_maxBodyBytes = bytes; }

    bool isRunning() const { return m_context != nullptr; }
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>".
    QString baseUrl() const;

protected:
    virtual Response handle(const Request& request) = 0;
    // Looks at a request before its body is read (its body is empty here):
    // an answer refuses it unread and closes its connection, none lets it go
    // on.
    virtual std::optional<Response> refuseUnread(const Request& head);
    // Return true when the request was answered on the connection directly.
    virtual bool handleRaw(mg_connection* connection, const Request& request);
    // Called as stop() begins, before it waits for the requests in hand:
    // a subclass lets go of those it holds.
    virtual void stopping() { }

    // Writes a complete response; for subclasses that answer in handleRaw.
    static void writeResponse(mg_connection* connection, const Response& response);
    // Waits up to ms, returning early (false) when the server stops.
    bool sleepUnlessStopped(int ms);
    // Call first thing in a subclass destructor: no handler may run once the
    // subclass part is gone.
    void stopServer() { stop(); }

private:
    static int onRequest(mg_connection* connection, void* self);
    int dispatch(mg_connection* connection);

    // Requests are served on these threads: CivetWeb's own have small fixed
    // stacks that instrumented builds overflow.
    std::unique_ptr<QThreadPool> m_workers;
    mg_context* m_context = nullptr;
    quint16 m_port = 0;
    qint64 m_maxBodyBytes = 0;
    QMutex m_stopMutex;
    QWaitCondition m_stopCondition;
    bool m_stopping = false;
};
