/*
 * Holds the forwarded messages as a list under "msgList"; the list is empty in a newly made
 * object.
 */
#pragma once

#include "MapFields.h"
#include "TransferOrderMsgRecord.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of ApiService::getTransferMsgRecords.
struct TransferOrderMsgRecordsBody : public MapRecord<TransferOrderMsgRecordsBody>
{
    QList<TransferOrderMsgRecord> msgList;

    template <class S, class V> static void fields(S& s, V& v) { v("msgList", s.msgList); }
};
