#pragma once

#include "BackgroundWorker.h"
#include "TaskRelay.h"

#include <QObject>

#include <functional>

// Runs work on the background worker and hands its reply to a handler on the
// GUI thread while the context object still lives; a late reply for a closed
// window is deleted unread. The handler owns the reply it gets.
template <typename Reply>
void startRoomTask(QObject* context, std::function<void(Reply*)> work, std::function<void(void*)> handler)
{
    auto* relay = new TaskRelay(context, std::move(handler), [](void* data) { delete static_cast<Reply*>(data); });
    BackgroundWorker::instance()->start(
        [work = std::move(work)]() -> void* {
            auto* reply = new Reply;
            work(reply);
            return reply;
        },
        relay, &TaskRelay::deliver);
}
