/*
 * Binds four values that IndustryInfo also lists under the same keys. The two listings are
 * separate, so a key changed here does not change there.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One category (class) of companies within an industry.
struct IndustryCategory : public MapRecord<IndustryCategory>
{
    int id = 0;
    int indId = 0;
    int familyId = 0;
    QString className;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("indId", s.indId);
        v("familyId", s.familyId);
        v("className", s.className);
    }
};
