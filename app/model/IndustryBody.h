/*
 * Binds a list of company types; an entry brings its own role list through IndustryInfo::fields.
 */
#pragma once

#include "MapFields.h"
#include "IndustryInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of ApiService::getCompanyTypes.
struct IndustryBody : public MapRecord<IndustryBody>
{
    QList<IndustryInfo> list;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("list", s.list);
    }
};
