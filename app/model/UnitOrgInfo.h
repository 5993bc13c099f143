/*
 * Describes one organisation, with a numeric id and a separate text orgid. UnitOrgInfoBody nests
 * it under "org".
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One organisation, under keys such as "orgid", "orgName" and "orgType".
struct UnitOrgInfo : public MapRecord<UnitOrgInfo>
{
    int id = 0;
    // Text, unlike id above; the two have different keys and types and cannot stand in for each
    // other.
    QString orgid;
    QString orgName;
    QString shortName;
    QString initial;
    QString orgType;
    QString cellphone;
    int bossuid = 0;
    QString boid;
    QString mmbno; // read only
    QString status;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("orgid", s.orgid);
        v("orgName", s.orgName);
        v("shortName", s.shortName);
        v("initial", s.initial);
        v("orgType", s.orgType);
        v("cellphone", s.cellphone);
        v("bossuid", s.bossuid);
        v("boid", s.boid);
        // Taken from a map but left out when the record is written to one.
        v("mmbno", MapFields::readOnly(s.mmbno));
        v("status", s.status);
    }
};
