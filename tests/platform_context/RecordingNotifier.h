/*
 * Lets a test see the moves that ListManager reports, from whichever thread they come: the
 * callback appends under the mutex and the readers take a copy under it. The callback is static
 * state, so one instance should exist at a time.
 */
#pragma once

#include "ListManager.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QString>

// Installs itself as the lists' update notifier and records every move as
// (event number, item id, list name): 12 entered, 13 left.
class RecordingNotifier
{
public:
    struct Move
    {
        uint event;
        QString id;
        QString list;
    };

    RecordingNotifier()
    {
        ListManager::setUpdateNotifier([this](const QString& list, const QString& id, bool added) {
            QMutexLocker locker(&m_mutex);
            m_moves.append({ added ? 12u : 13u, id, list });
        });
    }
    ~RecordingNotifier() { ListManager::setUpdateNotifier({}); }
    RecordingNotifier(const RecordingNotifier&) = delete;
    RecordingNotifier& operator=(const RecordingNotifier&) = delete;

    QList<Move> moves() const
    {
        QMutexLocker locker(&m_mutex);
        return m_moves;
    }

    int count(uint event) const
    {
        int n = 0;
        // moves() locks m_mutex itself; taking it here too would deadlock, as a QMutex is not
        // recursive.
        for (const Move& move : moves())
            n += move.event == event ? 1 : 0;
        return n;
    }

private:
    mutable QMutex m_mutex;
    QList<Move> m_moves;
};
