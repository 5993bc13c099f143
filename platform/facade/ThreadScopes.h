#pragma once

#include <QHash>
#include <QThread>

#include <optional>

// Scopes that threads open around a run of work, one per thread, nested:
// each thread's state lives from its first open to its last close. The
// owner keeps the table as a member and guards it with its own lock, so
// another thread (a deletion, a look-up) can see every open scope.
template <typename State> class ThreadScopes
{
public:
    // Opens, or nests in, the calling thread's scope.
    void open() { ++m_open[QThread::currentThreadId()].depth; }

    // The calling thread's open scope; null when it has none.
    State* current()
    {
        const auto found = m_open.find(QThread::currentThreadId());
        return found == m_open.end() ? nullptr : &found->state;
    }

    // Closes one level of the calling thread's scope; what the outermost
    // held when it closes.
    std::optional<State> close()
    {
        const auto found = m_open.find(QThread::currentThreadId());
        if (found == m_open.end() || --found->depth > 0)
            return std::nullopt;
        State state = std::move(found->state);
        m_open.erase(found);
        return state;
    }

    // Every thread's open scope.
    template <typename Visit> void forEach(Visit visit)
    {
        for (Scope& scope : m_open)
            visit(scope.state);
    }
    template <typename Visit> void forEach(Visit visit) const
    {
        for (const Scope& scope : m_open)
            visit(scope.state);
    }

private:
    struct Scope
    {
        int depth = 0;
        State state;
    };
    QHash<Qt::HANDLE, Scope> m_open;
};
