#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A saved spreadsheet row and the goods system code given to it.
struct GoodsCodePair : public MapRecord<GoodsCodePair>
{
    int excelid = 0;
    QString goodSysCode;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("excelid", s.excelid);
        v("goodSysCode", s.goodSysCode);
    }

    // Never sent back to the server; the map form is not implemented.
    QVariantMap toMap() const override { MapFields::notImplemented(); }
};
