#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One payment account of an organisation.
struct AccountInfo : public MapRecord<AccountInfo>
{
    int id = 0;
    int organId = 0;
    QString organName;
    QString atype;
    QString ctype;
    QString accountInfo;
    QString accountNo;
    int createUid = 0;
    int createTime = 0;
    int updateUid = 0;
    int updateTime = 0;
    int type = 0;
    QString accountName;
    int createOrgId = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("organId", s.organId);
        v("organName", s.organName);
        v("atype", s.atype);
        v("ctype", s.ctype);
        v("accountInfo", s.accountInfo);
        v("accountNo", s.accountNo);
        v("createUid", s.createUid);
        v("createTime", s.createTime);
        v("updateUid", s.updateUid);
        v("updateTime", s.updateTime);
        v("type", s.type);
        v("accountName", s.accountName);
        v("createOrgId", s.createOrgId);
    }
};
