#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The room of a ChatRoomDetail.
struct ChatRoomInfo : public MapRecord<ChatRoomInfo>
{
    QString grpAbbr;
    QString roomId;
    int type = 0;
    QString domains;
    QString title;
    QString info; // text, not a nested record
    QString createBuId;
    int createTime = 0;
    int isClose = 0;
    QString appChan;
    int grpId = 0;
    int self = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("grpAbbr", s.grpAbbr);
        v("roomId", s.roomId);
        v("type", s.type);
        v("domains", s.domains);
        v("title", s.title);
        v("info", s.info);
        v("createBuId", s.createBuId);
        v("createTime", s.createTime);
        v("isClose", s.isClose);
        v("appChan", s.appChan);
        v("grpId", s.grpId);
        v("self", s.self);
    }
};
