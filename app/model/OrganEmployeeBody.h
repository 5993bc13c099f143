/*
 * Carries two separate lists side by side under "organEmployeeList" and "postList". Nothing here
 * links a station to an employee, and either list may be empty without the other.
 */
#pragma once

#include "EmployeeStation.h"
#include "MapFields.h"
#include "OrganEmployeeInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The employees and the stations of an organisation.
struct OrganEmployeeBody : public MapRecord<OrganEmployeeBody>
{
    QList<OrganEmployeeInfo> organEmployeeList;
    QList<EmployeeStation> postList;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("organEmployeeList", s.organEmployeeList);
        v("postList", s.postList);
    }
};
