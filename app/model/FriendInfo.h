/*
 * Describes one entry of a friend group with its union, sharing, sales and region data, and nests
 * its users as FriendUser records. The keys of FFriend all appear here as well, but the two are
 * separate types, so a change to a shared key has to be made in both.
 */
#pragma once

#include "FriendUser.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One entry of a friend group (an organisation or an alliance, with its users).
struct FriendInfo : public MapRecord<FriendInfo>
{
    QString name;
    int id = 0;
    int unionID = 0;
    int type = 0;
    QString logoPath;
    QString py;
    QString unionName;
    QString unionType;
    int unionOrganID = 0;
    QString mark;
    // Passed plainly in both directions here, whereas FFriend marks the same key as read only.
    QString organAbbr;
    int isFixed = 0;
    int isShare = 0;
    // Separate from id and unionOrganID, which are int as well, so a mix-up would compile without
    // complaint.
    int shareOrganID = 0;
    QString shareOrganName;
    int province = 0;
    int city = 0;
    int memberID = 0;
    QList<FriendUser> users;
    QString organTypes;
    int isCertified = 0;
    QString salesManName;
    int salesUserId = 0;
    int strictSelection = 0;
    int mode = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("name", s.name);
        v("id", s.id);
        v("unionID", s.unionID);
        v("type", s.type);
        v("logoPath", s.logoPath);
        v("py", s.py);
        v("unionName", s.unionName);
        v("unionType", s.unionType);
        v("unionOrganID", s.unionOrganID);
        v("mark", s.mark);
        v("organAbbr", s.organAbbr);
        v("isFixed", s.isFixed);
        v("isShare", s.isShare);
        v("shareOrganID", s.shareOrganID);
        v("shareOrganName", s.shareOrganName);
        v("province", s.province);
        v("city", s.city);
        v("memberID", s.memberID);
        v("users", s.users);
        v("organTypes", s.organTypes);
        v("isCertified", s.isCertified);
        v("salesManName", s.salesManName);
        v("salesUserId", s.salesUserId);
        v("strictSelection", s.strictSelection);
        v("mode", s.mode);
    }
};
