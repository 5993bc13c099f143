#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One receiver of an inquiry.
struct ReceiverInfo : public MapRecord<ReceiverInfo>
{
    int recvOID = 0;
    QString recvOrg;
    int recvUID = 0;
    QString recvName;
    QString roomID; // read from "roomID", written as "recvRoomID"
    QString sendRoomID;
    int quoUnionID = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("recvOID", s.recvOID);
        v("recvOrg", s.recvOrg);
        v("recvUID", s.recvUID);
        v("recvName", s.recvName);
        v("roomID", MapFields::writtenAs("recvRoomID", s.roomID));
        v("sendRoomID", s.sendRoomID);
        v("quoUnionID", s.quoUnionID);
    }
};
