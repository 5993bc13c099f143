/*
 * Binds one company type, with further texts and a nested list of roles, to map keys.
 */
#pragma once

#include "MapFields.h"
#include "OrganRoleType.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One company type of an industry.
struct IndustryInfo : public MapRecord<IndustryInfo>
{
    int id = 0;
    int indId = 0;
    int familyId = 0;
    // Carried as a plain value; IndustryBody does not reorder its list by it.
    int sort = 0;
    QString className;
    QString appVekMs;
    QString pcVekMs;
    QString appMs;
    QString pcMs;
    // Nested records, so the keys inside a role are set by OrganRoleType, not here.
    QList<OrganRoleType> classifyRolesList;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("indId", s.indId);
        v("familyId", s.familyId);
        v("sort", s.sort);
        v("className", s.className);
        v("appVekMs", s.appVekMs);
        v("pcVekMs", s.pcVekMs);
        v("appMs", s.appMs);
        v("pcMs", s.pcMs);
        v("classifyRolesList", s.classifyRolesList);
    }
};
