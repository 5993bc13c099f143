#pragma once

#include "FakeHttpServer.h"

#include <QHash>
#include <QVariant>

#include <functional>

// The REST peer of the tests: scripted replies per service path and a record
// of every request (method, path, headers, body and the body parsed as JSON).
class FakeRestServer final : public FakeHttpServer
{
public:
    using Reply = Response;

    struct Recorded
    {
        Request request;
        QVariant json; // the body parsed as JSON; invalid when it is not JSON
        QVariantMap map() const { return json.toMap(); }
    };

    FakeRestServer() = default;
    ~FakeRestServer() override;

    // Reply shapes.
    static Reply json(const QVariant& value, int status = 200);
    static Reply raw(const QByteArray& body, const QByteArray& contentType = "text/plain; charset=utf-8");
    static Reply empty();
    static Reply delayed(int ms, const Reply& reply = empty());
    static Reply dropped();

    // Paths are service paths as requested ("/tks2/sys001"); a leading "/" may
    // be left out. setReplies answers in order and repeats the last one.
    void setReply(const QString& path, const Reply& reply);
    void setReplies(const QString& path, const QList<Reply>& replies);
    // For paths without a scripted reply (default: 404, empty body).
    void setDefaultReply(const Reply& reply);
    // Decides every reply itself; scripted replies are then not used.
    void setHandler(std::function<Reply(const Recorded&)> handler);

    QList<Recorded> requests() const;
    QList<Recorded> requests(const QString& path) const;
    int requestCount(const QString& path) const;
    // The latest request to path; an empty record when there was none.
    Recorded lastRequest(const QString& path) const;
    void clearRequests();

    // Blocks until path has received count requests in all, or ms ran out.
    bool waitForRequests(const QString& path, int count, int ms = 5000) const;

protected:
    Response handle(const Request& request) override;

private:
    static QString normalised(const QString& path);

    mutable QMutex m_mutex;
    mutable QWaitCondition m_arrived;
    QHash<QString, QList<Reply>> m_replies;
    Reply m_defaultReply{404, "text/plain", QByteArray(), {}, 0, false};
    std::function<Reply(const Recorded&)> m_handler;
    QList<Recorded> m_requests;
};
