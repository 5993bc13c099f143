/*
 * Converts one car maker, together with its nested series, to and from a QVariantMap.
 */
#pragma once

#include "MapFields.h"
#include "SeriesInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One car maker.
struct MakerInfo : public MapRecord<MakerInfo>
{
    // Map keys are case-sensitive, so "eName" and "ename" are two separate entries; neither member
    // fills in for the other.
    QString eName;
    int brandID = 0;
    QString carLogo;
    QString ename;
    int makeID = 0;
    QString name;
    QString pyf;
    QList<SeriesInfo> seriesList;
    int status = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("eName", s.eName);
        v("brandID", s.brandID);
        v("carLogo", s.carLogo);
        v("ename", s.ename);
        v("makeID", s.makeID);
        v("name", s.name);
        v("pyf", s.pyf);
        v("seriesList", s.seriesList);
        v("status", s.status);
    }
};
