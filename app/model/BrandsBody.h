#pragma once

#include "BrandsInfo.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A list of brands.
struct BrandsBody : public MapRecord<BrandsBody>
{
    QList<BrandsInfo> brandsList;

    template <class S, class V> static void fields(S& s, V& v) { v("brandsList", s.brandsList); }
};
