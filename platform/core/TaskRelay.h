#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

// Hands a background task's result to a handler on the GUI thread, but only
// while the context object still lives: a late result for a closed window is
// discarded instead of being written into it. Deletes itself after one result.
class TaskRelay final : public QObject
{
public:
    TaskRelay(QObject* context, std::function<void(void*)> handler, std::function<void(void*)> discard)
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
