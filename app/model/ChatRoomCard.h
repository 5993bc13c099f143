#pragma once

#include "MapFields.h"

#include <QString>

// A chat room as several replies list it under their own names; info is
// text, not a nested record.
template <class R> struct ChatRoomCard : public MapRecord<R>
{
    QString grpAbbr;
    QString roomId;
    int type = 0;
    QString domains;
    QString title;
    QString info;
    QString createBuId;
    int createTime = 0;
    int isClose = 0;
    int grpId = 0;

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
        v("grpId", s.grpId);
    }
};
