#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A count and a list of organisation names.
struct UnionInfoOrganNames : public MapRecord<UnionInfoOrganNames>
{
    int count = 0;
    QStringList organNames;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("count", s.count);
        v("organNames", s.organNames);
    }
};
