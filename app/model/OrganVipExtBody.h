/*
 * Pairs a membership record with one number that sits beside it, at the top level of the map.
 */
#pragma once

#include "MapFields.h"
#include "OrganVipExt.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One organisation's membership and "ascore".
struct OrganVipExtBody : public MapRecord<OrganVipExtBody>
{
    OrganVipExt organMmbExt;
    int ascore = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("organMmbExt", s.organMmbExt);
        v("ascore", s.ascore);
    }
};
