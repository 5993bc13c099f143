/*
 * Bundles the im and oss settings with the help and customer service contact texts.
 */
#pragma once

#include "MapFields.h"
#include "ImInfo.h"
#include "OssInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of ApiService::getAppConfig.
struct ConfigBody : public MapRecord<ConfigBody>
{
    // A nested record under its own key, like oss, so its members do not mix with the texts below.
    ImInfo im;
    OssInfo oss;
    QString helpCenterUrl;
    QString csTelephone;
    QString csWorkTime;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("im", s.im);
        v("oss", s.oss);
        v("helpCenterUrl", s.helpCenterUrl);
        v("csTelephone", s.csTelephone);
        v("csWorkTime", s.csWorkTime);
    }
};
