#pragma once

// What the page command tests share: an IM service that records what the
// bridge asks of it, a codec that marks what it decoded, users for the
// context store, and a page that records its answers.
#include "FakePlugins.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "IContextService.h"
#include "PageSink.h"

#include <QJSEngine>
#include <QMutex>
#include <QSemaphore>
#include <QStringList>

#include <memory>

inline IContextService* pageTestContext()
{
    return HVPlatform::instance()->getContextService();
}

class SendingIm : public FakeImService
{
public:
    // The server's echo: a created room appears in the store.
    void CreateSession(const HVSession& session) override
    {
        record(QStringLiteral("create:") + session.getID());
        pageTestContext()->OnAddSession(session);
    }
    void ModifyMembers(const QString& roomId) override
    {
        QMutexLocker locker(&m_lock);
        m_modified << roomId;
        m_calls << QStringLiteral("modify:") + roomId;
    }
    QStringList modified()
    {
        QMutexLocker locker(&m_lock);
        return m_modified;
    }
    void SendIMMessage(const QString& sessionId, HVMessage message) override
    {
        // A closed gate holds the sender until the test opens it.
        if (m_gated.loadAcquire()) {
            m_waiters.ref();
            m_gate.acquire();
            m_waiters.deref();
        }
        QMutexLocker locker(&m_lock);
        m_sent << qMakePair(sessionId, message);
        m_calls << QStringLiteral("send:") + sessionId;
    }
    void QuitRoom(const QString& roomId) override { record(QStringLiteral("quit:") + roomId); }
    QList<QPair<QString, HVMessage>> sent()
    {
        QMutexLocker locker(&m_lock);
        return m_sent;
    }
    // Every call in order, as "kind:room".
    QStringList calls()
    {
        QMutexLocker locker(&m_lock);
        return m_calls;
    }
    void clear()
    {
        QMutexLocker locker(&m_lock);
        m_sent.clear();
        m_modified.clear();
        m_calls.clear();
    }
    void closeGate() { m_gated.storeRelease(1); }
    int gateWaiters() const { return m_waiters.loadAcquire(); }
    void openGate()
    {
        m_gated.storeRelease(0);
        m_gate.release(1000);
    }

private:
    void record(const QString& call)
    {
        QMutexLocker locker(&m_lock);
        m_calls << call;
    }

    QMutex m_lock;
    QList<QPair<QString, HVMessage>> m_sent;
    QStringList m_modified;
    QStringList m_calls;
    QAtomicInt m_gated;
    QAtomicInt m_waiters;
    QSemaphore m_gate;
};

// Marks what it decoded, so the test sees the body went through the codec.
class MarkingCodec : public IHVCodec
{
public:
    QString Encode(HVMessage message) override { return message.getBody(); }
    void Decode(HVMessage& message, QString body) override
    {
        message.setType(1);
        message.setBody(QStringLiteral("decoded:") + body);
    }
    void DecodePubSub(HVMessage&, QHash<QString, QVariant>) override { }
};

inline HVUser makeUser(const QString& id, int extId, const QString& nick, const QString& organId)
{
    HVUser user;
    user.setID(id);
    user.setExtID(extId);
    user.setNick(nick);
    user.setOrgId(organId);
    user.setOrgName(QStringLiteral("Org ") + organId);
    user.setOrgsName(QStringLiteral("O") + organId);
    return user;
}

// What a page received; outlives the page, so late answers would show.
struct PageLog
{
    QStringList scripts;
    QStringList boxes;
};

// A page without a browser: it keeps the scripts and boxes it is given.
class RecordingPage final : public PageSink
{
public:
    explicit RecordingPage(std::shared_ptr<PageLog> log = std::make_shared<PageLog>())
        : m_log(std::move(log))
    {
    }

    void executeJavaScript(const QString& script) override { m_log->scripts << script; }
    void showInfoDialog(const QString& title, const QString& text) override
    {
        m_log->boxes << title + QLatin1Char('|') + text;
    }
    QWidget* dialogParent() const override { return nullptr; }

    const std::shared_ptr<PageLog>& log() const { return m_log; }

private:
    std::shared_ptr<PageLog> m_log;
};

// Runs a script as the page would and returns the arguments that reached
// the function it calls (an empty list when it called nothing).
inline QStringList callArguments(const QString& function, const QString& script)
{
    QJSEngine engine;
    engine.evaluate(
        QStringLiteral("var __args = null; function %1() { __args = Array.prototype.slice.call(arguments); }")
            .arg(function));
    const QJSValue result = engine.evaluate(script);
    if (result.isError())
        return { QStringLiteral("error: ") + result.toString() };
    QStringList out;
    const QJSValue args = engine.globalObject().property(QStringLiteral("__args"));
    const int length = args.property(QStringLiteral("length")).toInt();
    for (int i = 0; i < length; ++i)
        out << args.property(quint32(i)).toString();
    return out;
}
