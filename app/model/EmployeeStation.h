/*
 * Describes one station of an organisation, with its position and rights, as a flat record.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One station of an organisation with its rights.
struct EmployeeStation : public MapRecord<EmployeeStation>
{
    QString rightsName;
    int id = 0;
    int organId = 0;
    QString position;
    QString positionName;
    int isCfg = 0;
    int createTime = 0;
    int updateTime = 0;
    // The rights are a single string that is not taken apart here, whereas rightsName is a
    // separate text; changing one leaves the other untouched.
    QString rights;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("rightsName", s.rightsName);
        v("id", s.id);
        v("organId", s.organId);
        v("position", s.position);
        v("positionName", s.positionName);
        v("isCfg", s.isCfg);
        v("createTime", s.createTime);
        v("updateTime", s.updateTime);
        v("rights", s.rights);
    }
};
