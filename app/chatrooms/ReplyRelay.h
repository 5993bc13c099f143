#pragma once

#include "BackgroundWorker.h"

#include <QObject>
#include <QPointer>

#include <functional>

// Runs a REST call on the pool and hands its reply to a window's result slot,
// which takes ownership. A window closed before the reply arrives never sees
// it; the reply is deleted here instead.
template <typename Window, typename Reply> class ReplyRelay final : public QObject
{
public:
    using Slot = void (Window::*)(void*);

    static void start(Window* window, Slot slot, std::function<void(Reply*)> call, Reply* reply = nullptr)
    {
        if (!reply)
            reply = new Reply;
        auto* relay = new ReplyRelay(window, slot);
        BackgroundWorker::instance()->start(
            [reply, call]() -> void* {
                call(reply);
                return reply;
            },
            relay, &ReplyRelay::deliver);
    }

    void deliver(void* data)
    {
        if (m_window)
            (m_window.data()->*m_slot)(data);
        else
            delete static_cast<Reply*>(data);
        deleteLater();
    }

private:
    ReplyRelay(Window* window, Slot slot)
        : m_window(window)
        , m_slot(slot)
    {
    }

    QPointer<Window> m_window;
    Slot m_slot;
};
