#pragma once

#include "GCategoryInfo.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A list of goods categories.
struct GCategoryListBody : public MapRecord<GCategoryListBody>
{
    QList<GCategoryInfo> gcategoryList;

    template <class S, class V> static void fields(S& s, V& v) { v("gcategoryList", s.gcategoryList); }

    // Never sent back to the server; the map form is not implemented.
    QVariantMap toMap() const override { MapFields::notImplemented(); }
};
