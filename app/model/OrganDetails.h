/*
 * Combines the identity of one organisation with a nested list of employees, each member tied to a
 * map key of the same name. The keys inside an employee entry are set in OrganEmployeeInfo, not
 * here.
 */
#pragma once

#include "MapFields.h"
#include "OrganEmployeeInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One organisation of an alliance with its employees.
struct OrganDetails : public MapRecord<OrganDetails>
{
    int unionID = 0;
    int organID = 0;
    QString organName;
    QString organAbbr;
    QString makeName;
    QList<OrganEmployeeInfo> organEmployeeList;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("unionID", s.unionID);
        v("organID", s.organID);
        v("organName", s.organName);
        v("organAbbr", s.organAbbr);
        v("makeName", s.makeName);
        v("organEmployeeList", s.organEmployeeList);
    }
};
