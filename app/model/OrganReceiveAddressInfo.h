/*
 * Keeps one address both as parts and as ready text, together with a contact and the usual
 * creation and update marks. Each part is stored on its own, and fullAddress is not built from the
 * others here.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One stored address.
struct OrganReceiveAddressInfo : public MapRecord<OrganReceiveAddressInfo>
{
    QString provinceName;
    QString cityName;
    QString districtName;
    QString fullAddress;
    int id = 0;
    int organID = 0;
    // The numbers for province, city and district have partner names above; an edit has to set
    // both.
    int province = 0;
    int city = 0;
    int district = 0;
    QString zipCode;
    QString address;
    // Marks this record alone; nothing here keeps a second address from being marked too.
    int isDefault = 0;
    int isDelete = 0;
    int createUID = 0;
    int createTime = 0;
    int updateUID = 0;
    int updateTime = 0;
    QString contact;
    QString telPhone;
    QString addrAlias;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("provinceName", s.provinceName);
        v("cityName", s.cityName);
        v("districtName", s.districtName);
        v("fullAddress", s.fullAddress);
        v("id", s.id);
        v("organID", s.organID);
        v("province", s.province);
        v("city", s.city);
        v("district", s.district);
        v("zipCode", s.zipCode);
        v("address", s.address);
        v("isDefault", s.isDefault);
        v("isDelete", s.isDelete);
        v("createUID", s.createUID);
        v("createTime", s.createTime);
        v("updateUID", s.updateUID);
        v("updateTime", s.updateTime);
        v("contact", s.contact);
        v("telPhone", s.telPhone);
        v("addrAlias", s.addrAlias);
    }
};
