/*
 * Binds a list of IndExtInfo under list, the same key that IndustryBody uses for another element
 * type.
 */
#pragma once

#include "MapFields.h"
#include "IndExtInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of ApiService::getIndustryList.
struct IndExtBody : public MapRecord<IndExtBody>
{
    QList<IndExtInfo> list;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("list", s.list);
    }
};
