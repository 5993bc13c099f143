/*
 * Gathers an offline organisation with its photos, categories and vehicles from one reply, each
 * part converting itself.
 */
#pragma once

#include "MapFields.h"
#include "OfflineOrganInfo.h"
#include "OrganCategoryInfo.h"
#include "OrganPhotoInfo.h"
#include "OrganVehicleInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of ApiService::getOfflineOrgan.
struct OfflineOrganBody : public MapRecord<OfflineOrganBody>
{
    // Loading overwrites this record in full, but appends to the three lists below, so a reused
    // object would show the new organisation with old entries.
    OfflineOrganInfo organ;
    QList<OrganPhotoInfo> organPhotoList;
    QList<OrganCategoryInfo> organCategoryList;
    QList<OrganVehicleInfo> organVehicleList;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("organ", s.organ);
        v("organPhotoList", s.organPhotoList);
        v("organCategoryList", s.organCategoryList);
        v("organVehicleList", s.organVehicleList);
    }
};
