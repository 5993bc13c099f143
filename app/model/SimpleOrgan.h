#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One organisation of the friend-organisation search.
struct SimpleOrgan : public MapRecord<SimpleOrgan>
{
    int id = 0;
    QString organName;
    QString organAbbr;
    int grpId = 0;
    QString grpName;
    QString grpAbbr;
    int strictSelection = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("organName", s.organName);
        v("organAbbr", s.organAbbr);
        v("grpId", s.grpId);
        v("grpName", s.grpName);
        v("grpAbbr", s.grpAbbr);
        v("strictSelection", s.strictSelection);
    }
};
