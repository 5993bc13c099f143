#pragma once

#include "BackgroundWorker.h"

#include <QObject>
#include <QPointer>

#include <functional>

// Runs a REST call on the background worker and hands its reply to a handler
// on the GUI thread while the window that asked still lives; a reply for a
// closed window is deleted unread. The handler owns the reply.
class ContactTaskRelay final : public QObject
{
public:
    ContactTaskRelay(QObject* context, std::function<void(void*)> handler, std::function<void(void*)> discard)
        : m_context(context)
        , m_handler(std::move(handler))
        , m_discard(std::move(discard))
    {
    }

    void deliver(void* data)
    {
        if (m_context)
            m_handler(data);
        else
            m_discard(data);
        deleteLater();
    }

private:
    QPointer<QObject> m_context;
    std::function<void(void*)> m_handler;
    std::function<void(void*)> m_discard;
};

template <typename Reply, typename Receiver>
void startContactTask(Receiver* receiver, std::function<void(Reply*)> work, void (Receiver::*slot)(void*),
    std::function<void(Reply*)> prepare = {})
{
    auto* relay = new ContactTaskRelay(
        receiver, [receiver, slot](void* data) { (receiver->*slot)(data); },
        [](void* data) { delete static_cast<Reply*>(data); });
    auto* reply = new Reply;
    if (prepare)
        prepare(reply);
    BackgroundWorker::instance()->start(
        [work = std::move(work), reply]() -> void* {
            work(reply);
            return reply;
        },
        relay, &ContactTaskRelay::deliver);
}
