/*
 * Describes one vehicle entry of an alliance by brand, make and series, along with its owner ids
 * and audit fields. UnionDetailBody and UnionVehiclesBody both list it under "vehicleVos".
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One vehicle entry of an alliance.
struct UnionVehicleVos : public MapRecord<UnionVehicleVos>
{
    int id = 0;
    int unionID = 0;
    int organID = 0;
    int type = 0;
    // Brand, make and series are each an id with a name. The pairs are stored independently, so
    // whoever changes an id must set the matching name too.
    int brandID = 0;
    QString brandName;
    int makeID = 0;
    QString makeName;
    int seriesID = 0;
    QString seriesName;
    int createUID = 0;
    int createTime = 0;
    int updateUID = 0;
    int updateTime = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("unionID", s.unionID);
        v("organID", s.organID);
        v("type", s.type);
        v("brandID", s.brandID);
        v("brandName", s.brandName);
        v("makeID", s.makeID);
        v("makeName", s.makeName);
        v("seriesID", s.seriesID);
        v("seriesName", s.seriesName);
        v("createUID", s.createUID);
        v("createTime", s.createTime);
        v("updateUID", s.updateUID);
        v("updateTime", s.updateTime);
    }
};
