/*
 * Holds one history message with its sender, text and two time members.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One message of a chat room's history.
struct ChatRoomMsg : public MapRecord<ChatRoomMsg>
{
    QString ts;
    qint64 timePeg = 0;
    // The same spelling is the map key in fields, so the string there must not be changed alone.
    QString sengderJid;
    QString senderName;
    QString body;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("ts", s.ts);
        v("timePeg", s.timePeg);
        v("sengderJid", s.sengderJid);
        v("senderName", s.senderName);
        v("body", s.body);
    }
};
