/*
 * Moves a session reply between a QVariantMap and typed members: one key table serves both loadMap
 * and toMap, and the nested records are converted by their own loadMap and toMap.
 */
#pragma once

#include "MapFields.h"
#include "OrganEmployeeInfo.h"
#include "OrganInfo.h"
#include "UserInfo.h"
#include "VipInfoExt.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of every call that opens or renews a session.
struct LoginRespBody : public MapRecord<LoginRespBody>
{
    // When the reply lacks this key, the nested record is still loaded, from an empty map, so
    // loading never skips it.
    UserInfo user;
    OrganInfo organ;
    OrganEmployeeInfo organEmployee;
    VipInfoExt mbInfoExt;
    QString bnsNo;
    QString jid;
    int userID = 0;
    int organID = 0;
    QString accessToken;
    QString imToken;
    QString hctRoot;
    int isCs = 0;
    QString moduleVisible;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("user", s.user);
        v("organ", s.organ);
        v("organEmployee", s.organEmployee);
        v("mbInfoExt", s.mbInfoExt);
        v("bnsNo", s.bnsNo);
        v("jid", s.jid);
        v("userID", s.userID);
        v("organID", s.organID);
        v("accessToken", s.accessToken);
        v("imToken", s.imToken);
        v("hctRoot", s.hctRoot);
        v("isCs", s.isCs);
        v("moduleVisible", s.moduleVisible);
    }
};
