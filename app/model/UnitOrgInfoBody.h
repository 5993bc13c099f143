/*
 * Nests a single UnitOrgInfo under "org", so the organisation's keys sit one level down.
 */
#pragma once

#include "MapFields.h"
#include "UnitOrgInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One nested organisation record.
struct UnitOrgInfoBody : public MapRecord<UnitOrgInfoBody>
{
    UnitOrgInfo org;

    template <class S, class V> static void fields(S& s, V& v) { v("org", s.org); }
};
