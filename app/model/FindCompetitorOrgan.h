#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Short card of an organisation offered by the competitor search.
struct FindCompetitorOrgan : public MapRecord<FindCompetitorOrgan>
{
    int organID = 0;
    QString organName;
    QString logoPath;
    int status = 0;
    QString phone;
    QString describe;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("organID", s.organID);
        v("organName", s.organName);
        v("logoPath", s.logoPath);
        v("status", s.status);
        v("phone", s.phone);
        v("describe", s.describe);
    }
};
