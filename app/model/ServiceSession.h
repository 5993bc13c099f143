#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One customer-service session of an agent.
struct ServiceSession : public MapRecord<ServiceSession>
{
    QString nickName;
    QString organAbbr;
    QString grpName;
    int id = 0;
    QString roomId;
    int organId = 0;
    int userId = 0;
    int csUId = 0;
    int lastCsUId = 0;
    int userLastMsgTime = 0;
    int csLastMsgTime = 0;
    int isSelf = 0;
    int grpID = 0; // upper-case "ID", unlike the other group ids
    QString buID;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("nickName", s.nickName);
        v("organAbbr", s.organAbbr);
        v("grpName", s.grpName);
        v("id", s.id);
        v("roomId", s.roomId);
        v("organId", s.organId);
        v("userId", s.userId);
        v("csUId", s.csUId);
        v("lastCsUId", s.lastCsUId);
        v("userLastMsgTime", s.userLastMsgTime);
        v("csLastMsgTime", s.csLastMsgTime);
        v("isSelf", s.isSelf);
        v("grpID", s.grpID);
        v("buID", s.buID);
    }
};
