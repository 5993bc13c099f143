/*
 * Carries a business group's profile as flat text and number members, used on its own in lists and
 * nested in the group detail. The fields template pairs each member with its map key, and since S
 * is deduced, one pairing can serve both a const and a mutable record.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The profile of one business group.
struct BusinessGroupInfo : public MapRecord<BusinessGroupInfo>
{
    QString organName;
    int resultType = 0;
    int applyType = 0;
    int defendNum = 0;
    int isPze = 0;
    int send = 0;
    int isQpc = 0;
    int isSp = 0;
    int id = 0;
    int organId = 0;
    QString pinYin;
    QString logo;
    QString grpCode;
    QString grpName;
    QString grpAbbr;
    QString telephone;
    int type = 0;
    int status = 0;
    int isTest = 0;
    // A 32-bit int ends at 2147483647, so a time counted in milliseconds since 1970 would not fit
    // here or in updateTime.
    int createTime = 0;
    int updateTime = 0;
    QString introduction; // HTML fragment
    int indId = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("organName", s.organName);
        v("resultType", s.resultType);
        v("applyType", s.applyType);
        v("defendNum", s.defendNum);
        v("isPze", s.isPze);
        v("send", s.send);
        v("isQpc", s.isQpc);
        v("isSp", s.isSp);
        v("id", s.id);
        v("organId", s.organId);
        v("pinYin", s.pinYin);
        v("logo", s.logo);
        v("grpCode", s.grpCode);
        v("grpName", s.grpName);
        v("grpAbbr", s.grpAbbr);
        v("telephone", s.telephone);
        v("type", s.type);
        v("status", s.status);
        v("isTest", s.isTest);
        v("createTime", s.createTime);
        v("updateTime", s.updateTime);
        v("introduction", s.introduction);
        v("indId", s.indId);
    }
};
