/*
 * Bundles one organisation with lists and vehicle entries that sit beside it rather than inside
 * it.
 */
#pragma once

#include "MapFields.h"
#include "OrganCategoryInfo.h"
#include "OrganEmployeeInfo.h"
#include "OrganInfo.h"
#include "OrganVehicleInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One organisation with its employees, goods categories, two vehicle entries and a maker name.
struct OrganHomeBody : public MapRecord<OrganHomeBody>
{
    OrganInfo organ;
    QList<OrganEmployeeInfo> organEmployeeList;
    // Separate from the list of the same name inside organ; filling one leaves the other
    // untouched.
    QList<OrganCategoryInfo> organCategoryList;
    // This and noVehicles are single records, not lists, so each holds at most one vehicle entry.
    OrganVehicleInfo yetVehicles;
    OrganVehicleInfo noVehicles;
    QString makeName;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("organ", s.organ);
        v("organEmployeeList", s.organEmployeeList);
        v("organCategoryList", s.organCategoryList);
        v("yetVehicles", s.yetVehicles);
        v("noVehicles", s.noVehicles);
        v("makeName", s.makeName);
    }
};
