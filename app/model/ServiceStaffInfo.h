#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One member of the platform's service staff.
struct ServiceStaffInfo : public MapRecord<ServiceStaffInfo>
{
    QString staffName;
    QString nickName;
    int id = 0;
    int organId = 0;
    int employeeId = 0;
    int userId = 0;
    QString jid;
    int createTime = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("staffName", s.staffName);
        v("nickName", s.nickName);
        v("id", s.id);
        v("organId", s.organId);
        v("employeeId", s.employeeId);
        v("userId", s.userId);
        v("jid", s.jid);
        v("createTime", s.createTime);
    }
};
