#include "FakeHttpServer.h"

#include <QDeadlineTimer>
#include <QThreadPool>
#include <QUrl>

#include <civetweb.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>

namespace {

const char* reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 413:
        return "Payload Too Large";
    case 415:
        return "Unsupported Media Type";
    case 416:
        return "Range Not Satisfiable";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// Once a handler returns, CivetWeb reads what is left of the request's body
// to its announced end before it closes the connection: a refused upload
// that comes slowly would hold the thread for a minute. Its socket stops
// reading instead, so the connection closes right after the answer. CivetWeb
// does not give its socket away: it is the one from the client's port to
// this server's.
void stopReading(const mg_request_info* info, quint16 serverPort)
{
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder)
        return;
    while (const dirent* entry = ::readdir(folder)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == ::dirfd(folder))
            continue;
        sockaddr_in local {};
        sockaddr_in peer {};
        socklen_t length = sizeof local;
        if (::getsockname(int(fd), reinterpret_cast<sockaddr*>(&local), &length) != 0 || local.sin_family != AF_INET
            || ntohs(local.sin_port) != serverPort)
            continue;
        length = sizeof peer;
        if (::getpeername(int(fd), reinterpret_cast<sockaddr*>(&peer), &length) != 0
            || ntohs(peer.sin_port) != info->remote_port)
            continue;
        char address[INET_ADDRSTRLEN] = {};
        if (::inet_ntop(AF_INET, &peer.sin_addr, address, sizeof address)
            && std::strcmp(address, info->remote_addr) == 0) {
            ::shutdown(int(fd), SHUT_RD);
            break;
        }
    }
    ::closedir(folder);
}

} // namespace

FakeHttpServer::FakeHttpServer()
    : m_workers(std::make_unique<QThreadPool>())
{
    // As many as CivetWeb's request threads, each with a full-size stack.
    m_workers->setMaxThreadCount(16);
    m_workers->setStackSize(8 * 1024 * 1024);
    static std::once_flag once;
    std::call_once(once, [] { mg_init_library(MG_FEATURES_DEFAULT); });
}

FakeHttpServer::~FakeHttpServer()
{
    stop();
}

bool FakeHttpServer::start(quint16 port)
{
    if (m_context)
        return true;
    {
        QMutexLocker locker(&m_stopMutex);
        m_stopping = false;
    }
    // Debian's CivetWeb crashes in its TLS code; TLS tests use QSslSocket peers.
    const QByteArray listening = "127.0.0.1:" + QByteArray::number(port);
    // No cross-origin answers: CivetWeb would otherwise grant every web
    // page's preflight, and a page on this machine could post JSON here.
    const char* options[] = {"listening_ports", listening.constData(), "num_threads", "16", "enable_keep_alive", "no",
                             "request_timeout_ms", "60000", "access_control_allow_origin", "", nullptr};

    mg_callbacks callbacks{};
    m_context = mg_start(&callbacks, this, options);
    if (!m_context)
        return false;
    mg_set_request_handler(m_context, "**", &FakeHttpServer::onRequest, this);

    mg_server_port serverPorts[4] = {};
    const int count = mg_get_server_ports(m_context, 4, serverPorts);
    if (count < 1) {
        stop();
        return false;
    }
    m_port = static_cast<quint16>(serverPorts[0].port);
    return true;
}

void FakeHttpServer::stop()
{
    if (!m_context)
        return;
    {
        QMutexLocker locker(&m_stopMutex);
        m_stopping = true;
        m_stopCondition.wakeAll();
    }
    stopping();
    mg_stop(m_context);
    m_context = nullptr;
    m_port = 0;
}

QString FakeHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

bool FakeHttpServer::handleRaw(mg_connection*, const Request&)
{
    return false;
}

std::optional<FakeHttpServer::Response> FakeHttpServer::refuseUnread(const Request&)
{
    return std::nullopt;
}

bool FakeHttpServer::sleepUnlessStopped(int ms)
{
    QMutexLocker locker(&m_stopMutex);
    QDeadlineTimer deadline(ms);
    while (!m_stopping) {
        if (!m_stopCondition.wait(&m_stopMutex, deadline))
            return true;
    }
    return false;
}

int FakeHttpServer::onRequest(mg_connection* connection, void* self)
{
    auto* server = static_cast<FakeHttpServer*>(self);
    // A standard promise, not Qt's semaphore: the thread checker sees that
    // the connection comes back only once the worker is done with it. Shared,
    // as the worker may still be inside set_value when this returns.
    auto done = std::make_shared<std::promise<int>>();
    std::future<int> status = done->get_future();
    server->m_workers->start([server, connection, done] { done->set_value(server->dispatch(connection)); });
    return status.get();
}

int FakeHttpServer::dispatch(mg_connection* connection)
{
    const mg_request_info* info = mg_get_request_info(connection);
    Request request;
    request.method = info->request_method;
    request.path = QString::fromUtf8(info->local_uri_raw ? info->local_uri_raw : info->local_uri);
    request.query = QString::fromUtf8(info->query_string ? info->query_string : "");
    for (int i = 0; i < info->num_headers; ++i)
        request.headers.insert(QByteArray(info->http_headers[i].name).toLower(), info->http_headers[i].value);
    request.remoteAddress = QString::fromLatin1(info->remote_addr);

    // A body beyond the limit is refused as soon as it shows: by its
    // declared length before a byte of it is read, else (chunked) once it
    // has grown past the limit.
    const auto tooLarge = [this, connection, info] {
        Response refused;
        refused.status = 413;
        refused.contentType = "text/plain";
        writeResponse(connection, refused);
        stopReading(info, m_port);
        return 413;
    };
    if (m_maxBodyBytes > 0 && info->content_length > m_maxBodyBytes)
        return tooLarge();
    if (const std::optional<Response> refused = refuseUnread(request)) {
        writeResponse(connection, *refused);
        stopReading(info, m_port);
        return refused->status;
    }
    char buffer[64 * 1024];
    for (;;) {
        const int n = mg_read(connection, buffer, sizeof buffer);
        if (n <= 0)
            break;
        request.body.append(buffer, n);
        if (m_maxBodyBytes > 0 && request.body.size() > m_maxBodyBytes)
            return tooLarge();
    }

    if (handleRaw(connection, request))
        return 200;

    const Response response = handle(request);
    if (response.delayMs > 0 && !sleepUnlessStopped(response.delayMs))
        return 1;
    if (response.drop)
        return 1; // nothing written: CivetWeb closes the connection
    writeResponse(connection, response);
    return response.status;
}

void FakeHttpServer::writeResponse(mg_connection* connection, const Response& response)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    bool hasLength = false;
    for (const auto& [name, value] : response.headers) {
        head += name + ": " + value + "\r\n";
        hasLength = hasLength || name.compare("Content-Length", Qt::CaseInsensitive) == 0;
    }
    if (!response.contentType.isEmpty())
        head += "Content-Type: " + response.contentType + "\r\n";
    if (!hasLength)
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    mg_write(connection, head.constData(), static_cast<size_t>(head.size()));
    if (!response.body.isEmpty())
        mg_write(connection, response.body.constData(), static_cast<size_t>(response.body.size()));
}
