/*
 * Holds the maker list of a reply and converts each element through the key table of MakerInfo.
 */
#pragma once

#include "MapFields.h"
#include "MakerInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of ApiService::getFactories.
struct MakersBody : public MapRecord<MakersBody>
{
    QList<MakerInfo> makesList;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("makesList", s.makesList);
    }
};
