#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One vehicle brand, make and series that an organisation deals in.
// Identifiers arrive as numbers and are held as their decimal text.
struct OrganVehicleInfo : public MapRecord<OrganVehicleInfo>
{
    int id = 0;
    int organID = 0;
    QString brandID;
    QString brandName;
    QString makeID;
    QString makeName;
    QString seriesID;
    QString seriesName;
    int createUID = 0;
    int createTime = 0;
    int updateUID = 0;
    int updateTime = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("organID", s.organID);
        v("brandID", MapFields::intText(s.brandID));
        v("brandName", s.brandName);
        v("makeID", MapFields::intText(s.makeID));
        v("makeName", s.makeName);
        v("seriesID", MapFields::intText(s.seriesID));
        v("seriesName", s.seriesName);
        v("createUID", s.createUID);
        v("createTime", s.createTime);
        v("updateUID", s.updateUID);
        v("updateTime", s.updateTime);
    }
};
