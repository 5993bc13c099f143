#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// What the connection thread knows of the lines the server kept while the
// user was away: whether they are coming, and the rooms whose joins wait
// until they are all in and stored, in the order the rooms came: rooms whose
// lines came without an occupant list, and the rooms the user was in when the
// last stream ended, returned to as at a login. Connection thread only.
class HVRoomBacklog
{
public:
    struct Join
    {
        QString roomId;
        // The user was in the room when the last stream ended.
        bool returning = false;
    };
    struct StreamEnd
    {
        // The stream's kept lines had all come.
        bool keptLinesEnded = false;
        // It reached its binding: its end may have lost lines in flight.
        bool bound = false;
        // One before it did, and no stream's kept lines have ended since.
        bool lostBefore = false;
    };

    // A new stream's resource is bound: its kept lines are coming.
    void begin();
    // The server is handing over the lines it kept.
    bool open() const { return m_open; }
    // Joins wait: the kept lines are coming, or not all stored yet.
    bool joinsWait() const { return m_open || m_ending; }
    // The answer that follows the kept lines came: they wait to be stored.
    // Returns what names this ending to stored().
    quint64 end();
    bool ending() const { return m_ending; }
    quint64 current() const { return m_generation; }
    // The lines of the ending named are stored: true once, when no stream
    // began or ended since.
    bool stored(quint64 ending);
    StreamEnd streamEnded();

    // Joins roomId once the kept lines are stored.
    void deferJoin(const QString& roomId);
    // Returns to roomId (the user was in it) once the next stream's kept
    // lines are stored.
    void returnTo(const QString& roomId);
    // The joins that waited, in the order their rooms came.
    QList<Join> takeJoins();

private:
    bool m_open = false;
    bool m_ending = false;
    bool m_bound = false;
    bool m_lost = false;
    quint64 m_generation = 0;
    QStringList m_deferred;
    QSet<QString> m_deferredSet;
    QSet<QString> m_returning;
};
