#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of ApiService::getSPInfo.
struct SPInfo : public MapRecord<SPInfo>
{
    int spOID = 0;
    int spUID = 0;
    QString spBUID;
    QString spAbbr;
    QString spOrg;
    QString spName;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("spOID", s.spOID);
        v("spUID", s.spUID);
        v("spBUID", s.spBUID);
        v("spAbbr", s.spAbbr);
        v("spOrg", s.spOrg);
        v("spName", s.spName);
    }
};
