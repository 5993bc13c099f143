#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One car series.
struct SeriesInfo : public MapRecord<SeriesInfo>
{
    QString ename;
    int makeID = 0;
    QString name;
    int seriesid = 0;
    int sort = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("ename", s.ename);
        v("makeID", s.makeID);
        v("name", s.name);
        v("seriesid", s.seriesid);
        v("sort", s.sort);
    }
};
