#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The web-content update on offer.
struct AppUpdateInfo : public MapRecord<AppUpdateInfo>
{
    QString versionname;
    QString downloadpath;
    QString partdownloadpath;
    QString description;
    int isforcible = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("versionname", s.versionname);
        v("downloadpath", s.downloadpath);
        v("partdownloadpath", s.partdownloadpath);
        v("description", s.description);
        v("isforcible", s.isforcible);
    }

    // Never sent back to the server; the map form is not implemented.
    QVariantMap toMap() const override;
};
