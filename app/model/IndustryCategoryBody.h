/*
 * Binds a list of IndustryCategory records, the slimmer entries without the extra texts and roles
 * of IndustryInfo.
 */
#pragma once

#include "IndustryCategory.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A list of industry categories.
struct IndustryCategoryBody : public MapRecord<IndustryCategoryBody>
{
    QList<IndustryCategory> list;

    template <class S, class V> static void fields(S& s, V& v) { v("list", s.list); }
};
