#pragma once

#include "ChatRoomMsg.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of the room-history query by time peg.
struct ChatRoomMsgBody : public MapRecord<ChatRoomMsgBody>
{
    QList<ChatRoomMsg> msgList;

    template <class S, class V> static void fields(S& s, V& v) { v("msgList", s.msgList); }
};
