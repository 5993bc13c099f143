/*
 * Holds vehicle entries alone, under the same "vehicleVos" key that UnionDetailBody uses beside
 * its other lists.
 */
#pragma once

#include "MapFields.h"
#include "UnionVehicleVos.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A list of vehicle entries.
struct UnionVehiclesBody : public MapRecord<UnionVehiclesBody>
{
    QList<UnionVehicleVos> vehicleVos;

    template <class S, class V> static void fields(S& s, V& v) { v("vehicleVos", s.vehicleVos); }
};
