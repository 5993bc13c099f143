#pragma once

#include "MapFields.h"
#include "AreaInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of ApiService::getAreas, the areas of one level below a parent area.
struct AreaBody : public MapRecord<AreaBody>
{
    QList<AreaInfo> areaList;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("areaList", s.areaList);
    }
};
