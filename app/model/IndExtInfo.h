/*
 * Binds one industry and the organisation ids beside it to map keys.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One industry.
struct IndExtInfo : public MapRecord<IndExtInfo>
{
    int id = 0;
    int organId = 0;
    QString indCode;
    QString indName;
    QString indType;
    int createTime = 0;
    int createOrgId = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        // Written organId here but organID in records such as FriendsLabel; map keys are
        // case-sensitive, so the two do not match.
        v("organId", s.organId);
        v("indCode", s.indCode);
        v("indName", s.indName);
        v("indType", s.indType);
        v("createTime", s.createTime);
        v("createOrgId", s.createOrgId);
    }
};
