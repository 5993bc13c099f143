/*
 * Converts one organisation's card to and from a QVariantMap. It derives from MapRecord directly
 * and not from OrganCard, so a key added to OrganCard does not appear here.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Full card of one organisation.
struct OrganCardInfo : public MapRecord<OrganCardInfo>
{
    QString addressInfo;
    QString busineRole;
    QString busineScope;
    QString contactInfo;
    QString logoPath;
    QString organAbbr;
    int organID = 0;
    QString organName;
    QString phone;
    // An absent status loads as 0, so this value alone does not show that the map held one.
    int status = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("addressInfo", s.addressInfo);
        v("busineRole", s.busineRole);
        v("busineScope", s.busineScope);
        v("contactInfo", s.contactInfo);
        v("logoPath", s.logoPath);
        v("organAbbr", s.organAbbr);
        v("organID", s.organID);
        v("organName", s.organName);
        v("phone", s.phone);
        v("status", s.status);
    }
};
