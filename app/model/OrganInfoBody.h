/*
 * Wraps one OrganInfo under the key "organ", one level below the top of the map.
 */
#pragma once

#include "MapFields.h"
#include "OrganInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One organisation.
struct OrganInfoBody : public MapRecord<OrganInfoBody>
{
    OrganInfo organ;

    template <class S, class V> static void fields(S& s, V& v) { v("organ", s.organ); }
};
