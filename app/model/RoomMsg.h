#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One archived chat-room message.
struct RoomMsg : public MapRecord<RoomMsg>
{
    QString rownum;
    QString roomName;
    QString ts;
    qint64 timestamp = 0;
    QString sengderJid;
    QString senderNickName;
    QString body;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("rownum", s.rownum);
        v("roomName", s.roomName);
        v("ts", s.ts);
        v("timestamp", s.timestamp);
        v("sengderJid", s.sengderJid);
        v("senderNickName", s.senderNickName);
        v("body", s.body);
    }
};
