#pragma once

#include "MapFields.h"
#include "OrganCategoryInfo.h"
#include "OrganPhotoInfo.h"
#include "OrganVehicleInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The parameters of one registration.
struct RegisterParam : public MapRecord<RegisterParam>
{
    QString bindPhone;
    QString organName;
    QString staffName;
    QString passWord;
    QString invitationCode;
    QString telephone;
    QString vcode;
    QString verId;
    int indId = 0;
    int mode = 0;
    QString organTypes;
    QString classifyRole;
    QString otherType;
    QString organAbbr;
    QString keyword;
    int locationCityId = 0;
    int province = 0;
    int city = 0;
    int district = 0;
    QString address;
    QString sendChannel;
    QString deviceToken;
    QList<OrganPhotoInfo> organPhotoList;
    QList<OrganCategoryInfo> organCategoryList;
    QList<OrganVehicleInfo> organVehicleList;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("bindPhone", s.bindPhone);
        v("organName", s.organName);
        v("staffName", s.staffName);
        v("passWord", s.passWord);
        v("invitationCode", s.invitationCode);
        v("telephone", s.telephone);
        v("vcode", s.vcode);
        v("verId", s.verId);
        v("indId", s.indId);
        v("mode", s.mode);
        v("organTypes", s.organTypes);
        v("classifyRole", s.classifyRole);
        v("otherType", s.otherType);
        v("organAbbr", s.organAbbr);
        v("keyword", s.keyword);
        v("locationCityId", s.locationCityId);
        v("province", s.province);
        v("city", s.city);
        v("district", s.district);
        v("address", s.address);
        v("sendChannel", s.sendChannel);
        v("deviceToken", s.deviceToken);
        v("organPhotoList", s.organPhotoList);
        v("organCategoryList", s.organCategoryList);
        v("organVehicleList", s.organVehicleList);
    }
};
