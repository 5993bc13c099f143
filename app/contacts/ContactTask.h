#pragma once

#include "BackgroundWorker.h"
#include "TaskRelay.h"

#include <QObject>

#include <functional>

// Runs a REST call on the background worker and hands its reply to a handler
// on the GUI thread while the window that asked still lives; a reply for a
// closed window is deleted unread. The handler owns the reply.
template <typename Reply, typename Receiver>
void startContactTask(Receiver* receiver, std::function<void(Reply*)> work, void (Receiver::*slot)(void*),
    std::function<void(Reply*)> prepare = {})
{
    auto* relay = new TaskRelay(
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
        relay, &TaskRelay::deliver);
}
