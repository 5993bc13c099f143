/*
 * Pairs a room id with its messages; loading replaces roomId but appends to msgList, so reusing an
 * object would mix the messages of two replies.
 */
#pragma once

#include "MapFields.h"
#include "MsgRecord.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of ApiService::getRoomMsgRecords and ApiService::getRoomMsgRecordsOfDay.
struct MsgRecordsBody : public MapRecord<MsgRecordsBody>
{
    QString roomId;
    QList<MsgRecord> msgList;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("roomId", s.roomId);
        v("msgList", s.msgList);
    }
};
