#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>

// One line of a room's history as the service keeps it: the body still
// encoded, the sender without the chat server's domain.
struct RoomHistoryLine
{
    QString senderId;
    qint64 time = 0; // milliseconds since the epoch
    QString body;
    QString roommates;
    QString readmates;
};

// Where the context service reads rooms' histories from when a room catches
// up. Called on the catch-up threads, never on the GUI thread; answers come
// oldest first, lines of one millisecond in the order the service keeps
// them.
class IRoomHistorySource
{
public:
    virtual ~IRoomHistorySource() = default;

    // The room's newest `count` lines. False when the service failed.
    virtual bool NewestLines(const QString& roomId, int count, QList<RoomHistoryLine>* into) = 0;
    // Up to `count` lines written after `after` (milliseconds). False when
    // the service failed.
    virtual bool LinesAfter(const QString& roomId, qint64 after, int count, QList<RoomHistoryLine>* into) = 0;
    // A catch-up reached its bound: the room's lines written after `after`
    // and before `before` (milliseconds) were not fetched. They stay with
    // the service, to be read by scrolling the room.
    virtual void LinesLeftOut(const QString& roomId, qint64 after, qint64 before)
    {
        Q_UNUSED(roomId) Q_UNUSED(after) Q_UNUSED(before)
    }
    // As LinesLeftOut, for a stretch whose lines count as unread (kept for
    // the user, refused by her full offline store, in flight when her stream
    // dropped): kept with the room across a restart, with that rule, until a
    // page covers it.
    virtual void LinesOwed(const QString& roomId, qint64 after, qint64 before)
    {
        LinesLeftOut(roomId, after, before);
    }
    // The stretches told owed and not fetched since, oldest first.
    virtual QList<QPair<qint64, qint64>> OwedStretches(const QString& roomId)
    {
        Q_UNUSED(roomId)
        return {};
    }
    // The stretches told left out and not fetched since, oldest first:
    // what they hold was judged not to count when they were marked.
    virtual QList<QPair<qint64, qint64>> LeftOutStretches(const QString& roomId)
    {
        Q_UNUSED(roomId)
        return {};
    }
    // A stretch told left out before has come after all: the room's lines
    // written after `after` and before `before` are held here.
    virtual void LinesFetched(const QString& roomId, qint64 after, qint64 before)
    {
        Q_UNUSED(roomId) Q_UNUSED(after) Q_UNUSED(before)
    }
};
