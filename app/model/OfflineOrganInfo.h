/*
 * Converts the details of one offline organisation between a QVariantMap and flat members. The key
 * table is the only link between the two forms: a member that is declared but not listed there
 * would be neither read nor written, without any error. Since the members are all int or text,
 * loading replaces the whole record and leaves nothing of an earlier one.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The offline organisation itself, the organ of OfflineOrganBody.
struct OfflineOrganInfo : public MapRecord<OfflineOrganInfo>
{
    QString locationCityName;
    QString nickName;
    QString staffName;
    // The names and the int members such as province, city and district are loaded from separate
    // keys; neither is derived from the other, so code that changes one must change the other too.
    QString provinceName;
    QString cityName;
    QString districtName;
    QString fullAddress;
    QString className;
    QString classRoleName;
    QString indName;
    QString scope;
    int id = 0;
    int grpId = 0;
    QString organName;
    QString organAbbr;
    QString bossName;
    QString telephone;
    QString busineScope;
    int province = 0;
    int city = 0;
    int district = 0;
    QString address;
    // Key spelling varies within this record: "createOrganID" and "createUID" end in capitals,
    // "grpId", "indId" and "organId" do not. A key in the wrong case counts as missing and loads
    // as 0 or empty text.
    int createOrganID = 0;
    int createUID = 0;
    int createTime = 0;
    int updateUID = 0;
    int updateTime = 0;
    QString organTypes;
    QString pinYin;
    int indId = 0;
    QString classifyRole;
    int status = 0;
    QString otherType;
    int locationCityId = 0;
    int astatus = 0;
    QString reason;
    int astatusTime = 0;
    // Read from its own key and independent of id above; a reply with only one of them leaves the
    // other at 0.
    int organId = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("locationCityName", s.locationCityName);
        v("nickName", s.nickName);
        v("staffName", s.staffName);
        v("provinceName", s.provinceName);
        v("cityName", s.cityName);
        v("districtName", s.districtName);
        v("fullAddress", s.fullAddress);
        v("className", s.className);
        v("classRoleName", s.classRoleName);
        v("indName", s.indName);
        v("scope", s.scope);
        v("id", s.id);
        v("grpId", s.grpId);
        v("organName", s.organName);
        v("organAbbr", s.organAbbr);
        v("bossName", s.bossName);
        v("telephone", s.telephone);
        v("busineScope", s.busineScope);
        v("province", s.province);
        v("city", s.city);
        v("district", s.district);
        v("address", s.address);
        v("createOrganID", s.createOrganID);
        v("createUID", s.createUID);
        v("createTime", s.createTime);
        v("updateUID", s.updateUID);
        v("updateTime", s.updateTime);
        v("organTypes", s.organTypes);
        v("pinYin", s.pinYin);
        v("indId", s.indId);
        v("classifyRole", s.classifyRole);
        v("status", s.status);
        v("otherType", s.otherType);
        v("locationCityId", s.locationCityId);
        v("astatus", s.astatus);
        v("reason", s.reason);
        v("astatusTime", s.astatusTime);
        v("organId", s.organId);
    }
};
