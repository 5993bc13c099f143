/*
 * Describes an organisation together with its relation to an alliance, in separate member and
 * friend numbers. Most keys go both ways, while three are wrapped so that they are only read.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One organisation as seen from an alliance.
struct UnionOrganInfo : public MapRecord<UnionOrganInfo>
{
    int isDelete = 0;
    int isUnionFriend = 0;
    int isUnionMember = 0;
    QString logoPath;
    int organID = 0;
    QString organName;
    int status = 0;
    QString telephone;
    // Read only: the last three are not written back.
    QString phone;
    int recordID = 0;
    QString buID;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("isDelete", s.isDelete);
        v("isUnionFriend", s.isUnionFriend);
        v("isUnionMember", s.isUnionMember);
        v("logoPath", s.logoPath);
        v("organID", s.organID);
        v("organName", s.organName);
        v("status", s.status);
        v("telephone", s.telephone);
        // A record read with "phone", "recordID" and "buID" and then written to a map comes out
        // without these three keys, so such a round trip loses them.
        v("phone", MapFields::readOnly(s.phone));
        v("recordID", MapFields::readOnly(s.recordID));
        v("buID", MapFields::readOnly(s.buID));
    }
};
