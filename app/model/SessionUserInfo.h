#pragma once

#include "MapFields.h"

#include <QString>

// A user looked up by user id or business-user id.
struct SessionUserInfo : public MapRecord<SessionUserInfo>
{
    int userId = 0;
    QString buId;
    int organId = 0;
    QString organName;
    QString organAbbr;
    QString staffName;
    QString nickName;
    int isMain = 0;
    int mode = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("userId", s.userId);
        v("buId", s.buId);
        v("organId", s.organId);
        v("organName", s.organName);
        v("organAbbr", s.organAbbr);
        v("staffName", s.staffName);
        v("nickName", s.nickName);
        v("isMain", s.isMain);
        v("mode", s.mode);
    }
};
