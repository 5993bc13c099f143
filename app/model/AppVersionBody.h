#pragma once

#include "MapFields.h"
#include "AppVersionInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of ApiService::getAppVersion, the version of the desktop program that the server offers.
struct AppVersionBody : public MapRecord<AppVersionBody>
{
    AppVersionInfo appVersion;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("appVersion", s.appVersion);
    }
};
