/*
 * Converts one history message between its map form and typed members, most of them plain text.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One message of a room's history.
struct MsgRecord : public MapRecord<MsgRecord>
{
    QString ts;
    // Needs 64 bits: a present-day value such as 1700000000000 does not fit an int and would load
    // as 0 there.
    qint64 timePeg = 0; // milliseconds since the epoch
    QString sengderJid; // the server's spelling
    QString senderName;
    QString body;
    QString type;
    QString roommates;
    QString readmates;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("ts", s.ts);
        v("timePeg", s.timePeg);
        v("sengderJid", s.sengderJid);
        v("senderName", s.senderName);
        v("body", s.body);
        v("type", s.type);
        v("roommates", s.roommates);
        v("readmates", s.readmates);
    }
};
