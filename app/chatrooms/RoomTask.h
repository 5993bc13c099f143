#pragma once

#include "BackgroundWorker.h"

#include <QObject>
#include <QPointer>

#include <functional>

// Runs work on the background worker and hands its reply to a handler on the
// GUI thread, but only while the context object still lives: a late reply
// for a closed window is deleted here instead of being written into it.
class RoomTaskRelay final : public QObject
{
public:
    RoomTaskRelay(QObject* context, std::function<void(void*)> handler, std::function<void(void*)> discard)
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

// The handler owns the reply it gets.
template <typename Reply>
void startRoomTask(QObject* context, std::function<void(Reply*)> work, std::function<void(void*)> handler)
{
    auto* relay = new RoomTaskRelay(context, std::move(handler), [](void* data) { delete static_cast<Reply*>(data); });
    BackgroundWorker::instance()->start(
        [work = std::move(work)]() -> void* {
            auto* reply = new Reply;
            work(reply);
            return reply;
        },
        relay, &RoomTaskRelay::deliver);
}
