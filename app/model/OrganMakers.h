#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One car maker with an organisation name and a count.
struct OrganMakers : public MapRecord<OrganMakers>
{
    int total = 0;
    QString organName;
    int makeID = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("total", s.total);
        v("organName", s.organName);
        v("makeID", s.makeID);
    }
};
