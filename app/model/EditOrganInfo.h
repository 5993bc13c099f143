/*
 * Holds the editable company information and has two routes to a map. The fields template lists
 * all members for a visitor, while the toMap override names its members itself and filters most of
 * them. A new member therefore has to be added to both, or the two routes will differ.
 */
#pragma once

#include "MapFields.h"
#include "OrganCategoryInfo.h"
#include "OrganPhotoInfo.h"
#include "OrganVehicleInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The organisation's company information as the complete-company-information window CCompleteAccountWnd edits it.
// Its map holds only what is filled in, so untouched fields are not sent.
struct EditOrganInfo : public MapRecord<EditOrganInfo>
{
    QString organName;
    QString organAbbr;
    QString logoPath;
    // 0 means no area is chosen; toMap drops it, so an area cannot be reset by sending 0.
    int province = 0;
    int city = 0;
    int district = 0;
    int isCertified = 0;
    QString address;
    QString telephone;
    QString organTypes;
    QString businessLicence;
    QString introduction;
    QList<OrganPhotoInfo> organPhotoList;
    QList<OrganCategoryInfo> organCategoryList;
    QList<OrganVehicleInfo> organVehicleList;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("organName", s.organName);
        v("organAbbr", s.organAbbr);
        v("logoPath", s.logoPath);
        v("province", s.province);
        v("city", s.city);
        v("district", s.district);
        v("isCertified", s.isCertified);
        v("address", s.address);
        v("telephone", s.telephone);
        v("organTypes", s.organTypes);
        v("businessLicence", s.businessLicence);
        v("introduction", s.introduction);
        v("organPhotoList", s.organPhotoList);
        v("organCategoryList", s.organCategoryList);
        v("organVehicleList", s.organVehicleList);
    }

    // Replaces the inherited version; an emptied text is left out of the map, not sent as an empty
    // value.
    QVariantMap toMap() const override;
};
