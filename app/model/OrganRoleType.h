/*
 * Describes one role type by its ids, a name, an explanation and four further texts.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One organisation role type of an industry.
struct OrganRoleType : public MapRecord<OrganRoleType>
{
    int id = 0;
    int indId = 0;
    int familyId = 0;
    int classifyId = 0;
    // Just a value in the record; a list of these stays in the order it was given unless the
    // caller sorts it.
    int sort = 0;
    QString crName;
    QString explain;
    QString appVekMs;
    QString pcVekMs;
    // Kept apart from appVekMs; neither text replaces the other when empty.
    QString appMs;
    QString pcMs;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("indId", s.indId);
        v("familyId", s.familyId);
        v("classifyId", s.classifyId);
        v("sort", s.sort);
        v("crName", s.crName);
        v("explain", s.explain);
        v("appVekMs", s.appVekMs);
        v("pcVekMs", s.pcVekMs);
        v("appMs", s.appMs);
        v("pcMs", s.pcMs);
    }
};
