/*
 * Describes one colleague with ids, names, position and presence numbers, paired with their map
 * keys in fields.
 */
#pragma once

#include "MapFields.h"

#include <QString>

// A colleague in an organisation.
struct EmployeeExt : public MapRecord<EmployeeExt>
{
    // A number of its own beside userId and organId; all three are int, so take care which one a
    // call expects.
    int id = 0;
    int organId = 0;
    int userId = 0;
    QString bindPhone;
    QString nickName;
    QString position;
    QString staffName;
    int isMain = 0;
    QString buId;
    // Text like buId but stored under its own key, so neither replaces the other.
    QString jid;
    QString positionName;
    QString sdesc;
    int isOnline = 0;
    int workStatus = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("organId", s.organId);
        v("userId", s.userId);
        v("bindPhone", s.bindPhone);
        v("nickName", s.nickName);
        v("position", s.position);
        v("staffName", s.staffName);
        v("isMain", s.isMain);
        v("buId", s.buId);
        v("jid", s.jid);
        v("positionName", s.positionName);
        v("sdesc", s.sdesc);
        v("isOnline", s.isOnline);
        v("workStatus", s.workStatus);
    }
};
