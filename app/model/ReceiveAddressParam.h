#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The fields of an address that a request sets.
struct ReceiveAddressParam : public MapRecord<ReceiveAddressParam>
{
    int province = 0;
    int city = 0;
    int district = 0;
    QString zipCode;
    QString address;
    QString contact;
    QString telPhone;
    int isDefault = 0;
    QString addrAlias;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("province", s.province);
        v("city", s.city);
        v("district", s.district);
        v("zipCode", s.zipCode);
        v("address", s.address);
        v("contact", s.contact);
        v("telPhone", s.telPhone);
        v("isDefault", s.isDefault);
        v("addrAlias", s.addrAlias);
    }
};
