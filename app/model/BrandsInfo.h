#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One brand.
struct BrandsInfo : public MapRecord<BrandsInfo>
{
    QString EName;
    int brandId = 0;
    QString brandLogo;
    QString name;
    QString pyf;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("EName", s.EName);
        v("brandId", s.brandId);
        v("brandLogo", s.brandLogo);
        v("name", s.name);
        v("pyf", s.pyf);
    }
};
