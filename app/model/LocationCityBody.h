#pragma once

#include "MapFields.h"
#include "LocationCity.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of ApiService::getLocationCities, the auto-parts markets of a province, city and district.
struct LocationCityBody : public MapRecord<LocationCityBody>
{
    QList<LocationCity> partList;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("partList", s.partList);
    }
};
