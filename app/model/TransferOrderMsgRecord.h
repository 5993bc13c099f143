/*
 * Holds one forwarded message with its two parties, sender, times and text.
 * TransferOrderMsgRecordsBody collects such records in a list.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One record of a forwarded message bundle.
struct TransferOrderMsgRecord : public MapRecord<TransferOrderMsgRecord>
{
    QString rownum;
    QString ownerId;
    QString buddyId;
    QString direction;
    QString ts; // message time as decimal text
    // Being 64 bits wide, it also keeps values above 2147483647, the limit of a 32-bit int.
    qint64 timePeg = 0;
    QString sengderJid; // the server's spelling
    QString senderName;
    QString body;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("rownum", s.rownum);
        v("ownerId", s.ownerId);
        v("buddyId", s.buddyId);
        v("direction", s.direction);
        v("ts", s.ts);
        v("timePeg", s.timePeg);
        // A corrected spelling of this key would name a different map entry.
        v("sengderJid", s.sengderJid);
        v("senderName", s.senderName);
        v("body", s.body);
    }
};
