/*
 * Answers GET requests for one path from a body in memory, shaped by the next scripted step or
 * sent whole once the script runs out. Test calls and request threads share the body, steps and
 * recorded ranges under one mutex. handleRaw copies what it needs and writes unlocked, so a slow
 * answer doesn't block the setters.
 */
#include "FakeFileServer.h"

#include <civetweb.h>

namespace {

// "bytes=N-" -> N; -1 for anything else.
qint64 rangeStart(const QByteArray& range)
{
    if (!range.startsWith("bytes=") || !range.endsWith('-'))
        return -1;
    bool ok = false;
    // Drops the 6 characters of "bytes=" and the final dash: "bytes=100-" has 10, so mid(6, 3) is
    // "100". "bytes=-" leaves nothing to parse and gives -1.
    const qint64 start = range.mid(6, range.size() - 7).toLongLong(&ok);
    return ok ? start : -1;
}

// False once the peer has gone.
bool writeAll(mg_connection* connection, const QByteArray& data)
{
    return data.isEmpty() || mg_write(connection, data.constData(), static_cast<size_t>(data.size())) > 0;
}

} // namespace

FakeFileServer::FakeFileServer(QByteArray body, QString path)
    : m_path(std::move(path))
    , m_body(std::move(body))
{
}

FakeFileServer::~FakeFileServer()
{
    // Needed here because request threads use this class's members, which are gone once the base
    // destructor runs.
    stopServer();
}

void FakeFileServer::setBody(const QByteArray& body)
{
    QMutexLocker locker(&m_mutex);
    m_body = body;
}

void FakeFileServer::script(const QList<Step>& steps)
{
    QMutexLocker locker(&m_mutex);
    m_steps = steps;
}

QList<QByteArray> FakeFileServer::ranges() const
{
    QMutexLocker locker(&m_mutex);
    return m_ranges;
}

QString FakeFileServer::url() const
{
    return baseUrl() + m_path;
}

FakeHttpServer::Response FakeFileServer::handle(const Request&)
{
    return {}; // every request is answered in handleRaw
}

bool FakeFileServer::handleRaw(mg_connection* connection, const Request& request)
{
    Step step;
    QByteArray body;
    {
        QMutexLocker locker(&m_mutex);
        // Recorded before the path and method are checked, so a request answered 404 also adds a
        // range and uses up a step.
        m_ranges << request.header("range");
        if (!m_steps.isEmpty())
            step = m_steps.takeFirst();
        body = m_body;
    }
    if (request.path != m_path || request.method != "GET" || step.kind == Step::NotFound) {
        Response missing;
        missing.status = 404;
        missing.contentType = "text/plain";
        missing.body = "not found";
        writeResponse(connection, missing);
        return true;
    }

    const qint64 total = body.size();
    const qint64 start = step.kind == Step::IgnoreRange ? -1 : rangeStart(request.header("range"));
    QByteArray head;
    // With a 10-byte body, "bytes=4-" gives 206, "4-9/10" and 6 bytes, "bytes=10-" gives 416, and
    // -1 falls through to 200.
    if (start >= 0 && start < total) {
        head = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(start) + '-'
            + QByteArray::number(total - 1) + '/' + QByteArray::number(total) + "\r\n";
        body = body.mid(static_cast<int>(start));
    } else if (start >= total) {
        head = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" + QByteArray::number(total) + "\r\n";
        body.clear();
    } else {
        head = "HTTP/1.1 200 OK\r\n";
    }
    head += "Content-Type: application/zip\r\n";
    // Counts the body after slicing but before CutAfter shortens it, so the client can tell that
    // bytes are missing.
    if (step.kind != Step::NoLength && step.kind != Step::Stall)
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    writeAll(connection, head);

    switch (step.kind) {
    case Step::CutAfter:
        writeAll(connection, body.left(static_cast<int>(step.bytes)));
        break;
    case Step::Trickle:
        // A 2500-byte body goes out as 1024, 1024 and 452 bytes.
        for (int at = 0; at < body.size(); at += 1024) {
            if (!writeAll(connection, body.mid(at, 1024)) || !sleepUnlessStopped(50))
                break;
        }
        break;
    case Step::Stall:
        sleepUnlessStopped(120000);
        break;
    default:
        writeAll(connection, body);
        break;
    }
    return true;
}
