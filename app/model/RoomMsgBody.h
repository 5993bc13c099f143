#pragma once

#include "MapFields.h"
#include "RoomMsg.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of bnso/msg001: archived chat-room messages.
struct RoomMsgBody : public MapRecord<RoomMsgBody>
{
    QList<RoomMsg> mucmsgs;

    template <class S, class V> static void fields(S& s, V& v) { v("mucmsgs", s.mucmsgs); }

    // Never sent back to the server; the map form is not implemented.
    QVariantMap toMap() const override { MapFields::notImplemented(); }
};
