#pragma once

#include "HVMessage.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

// The lines of rooms whose occupant lists are awaited: before the list, a
// nickname names nobody for sure, so a line from a room the account has not
// entered waits for the list its join brings. Held lines are bounded, all
// rooms together; and where a join asks the room's history since a second,
// the held lines let go since then are known, as that history repeats them.
// Safe on any thread.
class HVHeldRoomLines
{
public:
    struct Line
    {
        HVMessage line;
        QString nick;
        QString body;
        bool history = false;
        qint64 bytes = 0;
    };

    // Holds a line of roomId; false when the hold is full, which marks the
    // room as having had lines go out under the room address.
    bool hold(const QString& roomId, HVMessage line, const QString& nick, const QString& body, bool history);
    // Takes roomId's held lines, in arrival order.
    QList<Line> release(const QString& roomId);
    QStringList rooms() const;
    // The newest time of roomId's held lines, or 0.
    qint64 newest(const QString& roomId) const;
    // Whether roomId had lines go out under the room address.
    bool spilled(const QString& roomId) const;

    // The join of roomId asks the room's history since sinceMs (0: none).
    void askedSince(const QString& roomId, qint64 sinceMs);
    // Whether the line (nick, raw body) of roomId is one of the held lines
    // its join's history repeats; each is taken once.
    bool takeRepeat(const QString& roomId, const QString& nick, const QString& body);
    // The subject or a live line ends what a join's history brings.
    void historyEnded(const QString& roomId);
    void clearRepeats();

private:
    struct Repeats
    {
        qint64 sinceMs = 0;
        QSet<QPair<QString, QString>> lines;
    };

    mutable QMutex m_mutex;
    // Per room id, in arrival order.
    QHash<QString, QList<Line>> m_lines;
    qint64 m_bytes = 0;
    QSet<QString> m_spilled;
    // Per room id whose join asked for history: the second it asks from,
    // and the held lines (nick, raw body) since, let go before the history
    // came, which it repeats.
    QHash<QString, Repeats> m_repeats;
};
