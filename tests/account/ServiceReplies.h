#pragma once

// The REST side of the account windows' tests: replies scripted per service
// code (the last part of the path), replies computed from a request's
// parameters, a bare success for any other service, and the reply shapes.
#include "FakeRestServer.h"
#include "HVOssInterface.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QThreadPool>
#include <QtTest>

#include <functional>

using Reply = FakeRestServer::Reply;

inline Reply ok(const QVariant& result = QVariant())
{
    QVariantMap map { { "retCode", "200" }, { "retMsg", "成功" } };
    if (result.isValid())
        map.insert("result", result);
    return FakeRestServer::json(map);
}

inline QVariantMap param(const FakeRestServer::Recorded& request)
{
    return request.map().value("param").toMap();
}

// An area list (are001) of (id, name) pairs.
inline QVariantList areas(const QList<QPair<int, QString>>& list)
{
    QVariantList out;
    for (const auto& area : list)
        out << QVariantMap { { "id", area.first }, { "name", area.second } };
    return out;
}

// Waits until a test's background work is done and posted deletions have
// run. The tasks may wait for this thread, which keeps turning meanwhile.
inline void settlePool()
{
    QTRY_VERIFY_WITH_TIMEOUT(QThreadPool::globalInstance()->waitForDone(10), 20000);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The replies of one REST peer by service code; the peer's threads read them.
class ServiceReplies
{
public:
    using Computed = std::function<Reply(const QVariantMap& param)>;

    // Answers the server's requests from now on.
    void attach(FakeRestServer& server)
    {
        server.setHandler([this](const FakeRestServer::Recorded& request) { return reply(request); });
    }
    void set(const QString& service, const Reply& reply)
    {
        QMutexLocker locker(&m_lock);
        m_replies.insert(service, reply);
    }
    // Answered from the request's parameters, whatever clear() removes.
    void compute(const QString& service, Computed computed)
    {
        QMutexLocker locker(&m_lock);
        m_computed.insert(service, std::move(computed));
    }
    // Drops the scripted replies.
    void clear()
    {
        QMutexLocker locker(&m_lock);
        m_replies.clear();
    }

private:
    Reply reply(const FakeRestServer::Recorded& request)
    {
        const QString service = request.request.path.section(QLatin1Char('/'), -1);
        Computed computed;
        {
            QMutexLocker locker(&m_lock);
            if (!m_computed.contains(service))
                return m_replies.value(service, ok());
            computed = m_computed.value(service);
        }
        return computed(param(request));
    }

    QMutex m_lock;
    QHash<QString, Reply> m_replies;
    QHash<QString, Computed> m_computed;
};
