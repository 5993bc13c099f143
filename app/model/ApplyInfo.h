#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One alliance application.
struct ApplyInfo : public MapRecord<ApplyInfo>
{
    int approver = 0;
    int createOID = 0;
    int createTime = 0;
    int createUID = 0;
    int id = 0;
    QString introduction;
    int isDelete = 0;
    QString logoPath;
    QString telephone;
    QString unionName;
    int unionOrganID = 0;
    int unionStatus = 0;
    int unionType = 0;
    int updateTime = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("approver", s.approver);
        v("createOID", s.createOID);
        v("createTime", s.createTime);
        v("createUID", s.createUID);
        v("id", s.id);
        v("introduction", s.introduction);
        v("isDelete", s.isDelete);
        v("logoPath", s.logoPath);
        v("telephone", s.telephone);
        v("unionName", s.unionName);
        v("unionOrganID", s.unionOrganID);
        v("unionStatus", s.unionStatus);
        v("unionType", s.unionType);
        v("updateTime", s.updateTime);
    }
};
