/*
 * Describes one directory entry with its contact data and region, and is the list element of
 * CimOrganBody.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One directory entry.
struct CimOrganInfo : public MapRecord<CimOrganInfo>
{
    int id = 0;
    QString organName;
    QString phone;
    QString describe;
    QString py;
    QString linkMan;
    QString address;
    QString pcd;
    int groupId = 0;
    // The region is held as numbers here, in city and in district, while pcd and address are text;
    // nothing in the record keeps the two forms in step.
    int province = 0;
    int city = 0;
    int district = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("organName", s.organName);
        v("phone", s.phone);
        v("describe", s.describe);
        v("py", s.py);
        v("linkMan", s.linkMan);
        v("address", s.address);
        v("pcd", s.pcd);
        v("groupId", s.groupId);
        v("province", s.province);
        v("city", s.city);
        v("district", s.district);
    }
};
