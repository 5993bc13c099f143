#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One published version.
struct AppVersionInfo : public MapRecord<AppVersionInfo>
{
    int id = 0;
    int versionCode = 0;
    QString versionName;
    QString downloadPath;
    QString partDownloadPath;
    QString appCode;
    int packageSize = 0;
    int isForcible = 0;
    int isPatch = 0;
    QString description;
    QString oriImgPath;
    QString thumbImgPath;
    int status = 0;
    QString rule;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("versionCode", s.versionCode);
        v("versionName", s.versionName);
        v("downloadPath", s.downloadPath);
        v("partDownloadPath", s.partDownloadPath);
        v("appCode", s.appCode);
        v("packageSize", s.packageSize);
        v("isForcible", s.isForcible);
        v("isPatch", s.isPatch);
        v("description", s.description);
        v("oriImgPath", s.oriImgPath);
        v("thumbImgPath", s.thumbImgPath);
        v("status", s.status);
        v("rule", s.rule);
    }
};
