/*
 * Describes one collected organisation, with the collecting side's ids, the remark and descriptive
 * text in one flat record.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One collected organisation.
struct CollectOrganInfo : public MapRecord<CollectOrganInfo>
{
    int id = 0;
    int userId = 0;
    int organId = 0;
    // A separate id from organId, and both are plain int, so the compiler will not notice if they
    // are swapped.
    int collectOrgId = 0;
    // Text here, whereas the group and order records hold createTime as int, so values cannot be
    // compared directly.
    QString createTime;
    QString remark;
    QString organName;
    int cityId = 0;
    QString className;
    QString cityName;
    QString scope;
    QString keyword;
    int mode = 0;
    int strictSelection = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("userId", s.userId);
        v("organId", s.organId);
        v("collectOrgId", s.collectOrgId);
        v("createTime", s.createTime);
        v("remark", s.remark);
        v("organName", s.organName);
        v("cityId", s.cityId);
        v("className", s.className);
        v("cityName", s.cityName);
        v("scope", s.scope);
        v("keyword", s.keyword);
        v("mode", s.mode);
        v("strictSelection", s.strictSelection);
    }
};
