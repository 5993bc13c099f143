/*
 * Describes one chat room member by ids, names and flags, and is used as the list element of
 * ChatRoomDetail.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One member of a chat room.
struct ChatMemberInfo : public MapRecord<ChatMemberInfo>
{
    // Text, unlike the numeric userId and organId, so the two kinds of id cannot be compared
    // without conversion.
    QString buId;
    int userId = 0;
    int organId = 0;
    QString organName;
    QString organAbbr;
    QString staffName;
    QString nickName;
    QString bindPhone;
    int isMain = 0;
    int isDomains = 0;
    int strictSelection = 0;
    // One string even though the name is plural; code that needs single ids has to split it.
    QString grpIds;
    int mode = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("buId", s.buId);
        v("userId", s.userId);
        v("organId", s.organId);
        v("organName", s.organName);
        v("organAbbr", s.organAbbr);
        v("staffName", s.staffName);
        v("nickName", s.nickName);
        v("bindPhone", s.bindPhone);
        v("isMain", s.isMain);
        v("isDomains", s.isDomains);
        v("strictSelection", s.strictSelection);
        v("grpIds", s.grpIds);
        v("mode", s.mode);
    }
};
