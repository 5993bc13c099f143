#pragma once

#include "MapFields.h"
#include "SeriesInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of ApiService::getCarSeries.
struct SeriesListBody : public MapRecord<SeriesListBody>
{
    QList<SeriesInfo> seriesList;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("seriesList", s.seriesList);
    }

    // Never sent back to the server; the map form is not implemented.
    QVariantMap toMap() const override;
};
