/*
 * Keeps a short, flat view of an organisation, much smaller than OrganInfo and without nested
 * lists. Each member is paired with its map key in fields.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A friend-organisation record.
struct OrganFriendInfo : public MapRecord<OrganFriendInfo>
{
    int organID = 0;
    QString organName;
    QString abbr;
    QString logoPath;
    QString phone;
    QString organTypes;
    int isCertified = 0;
    // The number and statusName travel as two independent values; changing one does not refresh
    // the other. The same holds for indId and indName.
    int status = 0;
    QString statusName;
    int strictSelection = 0;
    int mode = 0;
    int indId = 0;
    QString indName;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("organID", s.organID);
        v("organName", s.organName);
        v("abbr", s.abbr);
        v("logoPath", s.logoPath);
        v("phone", s.phone);
        v("organTypes", s.organTypes);
        v("isCertified", s.isCertified);
        v("status", s.status);
        v("statusName", s.statusName);
        v("strictSelection", s.strictSelection);
        v("mode", s.mode);
        v("indId", s.indId);
        v("indName", s.indName);
    }
};
