/*
 * Pairs the values of one friend application with their map keys in a single list, so the keys for
 * reading and writing cannot drift apart. MapRecord takes the struct as its own parameter and so
 * can reach this static list without a virtual call.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A friend application.
struct FriendRequest : public MapRecord<FriendRequest>
{
    int id = 0;
    int objectID = 0;
    QString objectName;
    int status = 0;
    QString logoPath;
    int createTime = 0;
    QString mark;
    QString type; // text here, a number in FriendInfo
    int tradeRelation = 0;
    QString organTypes;
    int isCertified = 0;
    int strictSelection = 0;
    int mode = 0;
    QString organAbbr;

    // S is deduced, so one body can accept a const record as well as a mutable one.
    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("objectID", s.objectID);
        v("objectName", s.objectName);
        v("status", s.status);
        v("logoPath", s.logoPath);
        v("createTime", s.createTime);
        v("mark", s.mark);
        v("type", s.type);
        v("tradeRelation", s.tradeRelation);
        v("organTypes", s.organTypes);
        v("isCertified", s.isCertified);
        v("strictSelection", s.strictSelection);
        v("mode", s.mode);
        v("organAbbr", s.organAbbr);
    }
};
