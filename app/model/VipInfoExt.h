/*
 * Describes the membership an organisation holds: grade, state, renewal and times. VipInfoExtBody
 * nests it under "mbInfoExt".
 */
#pragma once

#include "MapFields.h"

#include <QString>

// An organisation's paid membership.
struct VipInfoExt : public MapRecord<VipInfoExt>
{
    QString organName;
    int status = 0;
    QString desc;
    int id = 0;
    int organId = 0;
    QString grade;
    int attaNum = 0;
    int isFree = 0;
    int autoRenew = 0;
    // The three times are text, unlike the int times of VipDetail, so they must be parsed before
    // any arithmetic or comparison with those.
    QString expireTime;
    QString delayTime;
    QString updateTime;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("organName", s.organName);
        v("status", s.status);
        v("desc", s.desc);
        v("id", s.id);
        v("organId", s.organId);
        v("grade", s.grade);
        v("attaNum", s.attaNum);
        v("isFree", s.isFree);
        v("autoRenew", s.autoRenew);
        v("expireTime", s.expireTime);
        v("delayTime", s.delayTime);
        v("updateTime", s.updateTime);
    }
};
