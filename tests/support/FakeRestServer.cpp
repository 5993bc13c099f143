/*
 * Answers HTTP requests in tests from scripted replies and keeps a record of them for the test to
 * inspect. handle records the request first, then picks the reply: a handler wins over the replies
 * scripted for the path, and those win over the default reply. m_mutex guards the scripts, the
 * handler and the record, and m_arrived wakes tests blocked in waitForRequests.
 */
#include "FakeRestServer.h"

#include <QDeadlineTimer>
#include <QJsonDocument>

FakeRestServer::~FakeRestServer()
{
    // Stop here, while the members that handle uses still exist; the base destructor runs only
    // after they are gone.
    stopServer();
}

FakeRestServer::Reply FakeRestServer::json(const QVariant& value, int status)
{
    Reply reply;
    reply.status = status;
    // Pass a map or a list: a bare string or number gives a null document and so an empty body.
    reply.body = QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact);
    return reply;
}

FakeRestServer::Reply FakeRestServer::raw(const QByteArray& body, const QByteArray& contentType)
{
    Reply reply;
    reply.body = body;
    reply.contentType = contentType;
    return reply;
}

FakeRestServer::Reply FakeRestServer::empty()
{
    return raw(QByteArray());
}

FakeRestServer::Reply FakeRestServer::delayed(int ms, const Reply& reply)
{
    Reply out = reply;
    out.delayMs = ms;
    return out;
}

FakeRestServer::Reply FakeRestServer::dropped()
{
    Reply reply;
    reply.drop = true;
    return reply;
}

QString FakeRestServer::normalised(const QString& path)
{
    return path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
}

void FakeRestServer::setReply(const QString& path, const Reply& reply)
{
    setReplies(path, {reply});
}

void FakeRestServer::setReplies(const QString& path, const QList<Reply>& replies)
{
    QMutexLocker locker(&m_mutex);
    // Replaces what is left of an earlier script for the path. The key needs its leading "/"
    // because handle looks up request.path unchanged.
    m_replies.insert(normalised(path), replies);
}

void FakeRestServer::setDefaultReply(const Reply& reply)
{
    QMutexLocker locker(&m_mutex);
    m_defaultReply = reply;
}

void FakeRestServer::setHandler(std::function<Reply(const Recorded&)> handler)
{
    QMutexLocker locker(&m_mutex);
    m_handler = std::move(handler);
}

QList<FakeRestServer::Recorded> FakeRestServer::requests() const
{
    QMutexLocker locker(&m_mutex);
    return m_requests;
}

QList<FakeRestServer::Recorded> FakeRestServer::requests(const QString& path) const
{
    const QString wanted = normalised(path);
    QList<Recorded> out;
    QMutexLocker locker(&m_mutex);
    for (const Recorded& r : m_requests) {
        if (r.request.path == wanted)
            out << r;
    }
    return out;
}

int FakeRestServer::requestCount(const QString& path) const
{
    return requests(path).size();
}

FakeRestServer::Recorded FakeRestServer::lastRequest(const QString& path) const
{
    const QList<Recorded> list = requests(path);
    return list.isEmpty() ? Recorded() : list.last();
}

void FakeRestServer::clearRequests()
{
    QMutexLocker locker(&m_mutex);
    m_requests.clear();
}

bool FakeRestServer::waitForRequests(const QString& path, int count, int ms) const
{
    const QString wanted = normalised(path);
    // One deadline covers all the waiting, so requests to other paths that wake the loop do not
    // extend it. The wait releases m_mutex, which lets handle add to the record meanwhile.
    QDeadlineTimer deadline(ms);
    QMutexLocker locker(&m_mutex);
    for (;;) {
        int seen = 0;
        for (const Recorded& r : m_requests)
            seen += r.request.path == wanted ? 1 : 0;
        if (seen >= count)
            return true;
        if (!m_arrived.wait(&m_mutex, deadline))
            return false;
    }
}

FakeHttpServer::Response FakeRestServer::handle(const Request& request)
{
    Recorded recorded;
    recorded.request = request;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &error);
    if (error.error == QJsonParseError::NoError)
        recorded.json = doc.toVariant();

    std::function<Reply(const Recorded&)> handler;
    Reply reply;
    {
        QMutexLocker locker(&m_mutex);
        m_requests << recorded;
        m_arrived.wakeAll();
        handler = m_handler;
        if (!handler) {
            auto it = m_replies.find(request.path);
            if (it == m_replies.end() || it->isEmpty()) {
                reply = m_defaultReply;
            } else {
                // The last reply stays in the list: a script of A, B answers three requests with
                // A, B, B.
                reply = it->size() > 1 ? it->takeFirst() : it->first();
            }
        }
    }
    // The handler runs on a copy with m_mutex released, so it may itself call requests() or
    // setReply() without deadlocking.
    return handler ? handler(recorded) : reply;
}
