/*
 * Converts one competitor entry between a QVariantMap and flat members, replacing all of them on
 * load.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One registered competitor.
struct OrganCompetitor : public MapRecord<OrganCompetitor>
{
    QString organName;
    QString logoPath;
    // The entry carries three separate ids, id, organID and competeOrganID, each under its own
    // key; mixing them up compiles without complaint, as all are ints.
    int id = 0;
    int organID = 0;
    int competeOrganID = 0;
    int createUID = 0;
    int createTime = 0;
    int updateUID = 0;
    int updateTime = 0;
    QString telephone;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("organName", s.organName);
        v("logoPath", s.logoPath);
        v("id", s.id);
        v("organID", s.organID);
        v("competeOrganID", s.competeOrganID);
        v("createUID", s.createUID);
        v("createTime", s.createTime);
        v("updateUID", s.updateUID);
        v("updateTime", s.updateTime);
        v("telephone", s.telephone);
    }
};
