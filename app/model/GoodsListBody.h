/*
 * Binds a list of GoodsInfo records under one key; their write-only members stay at their defaults
 * after reading.
 */
#pragma once

#include "GoodsInfo.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A list of catalogue goods entries.
struct GoodsListBody : public MapRecord<GoodsListBody>
{
    QList<GoodsInfo> list;

    template <class S, class V> static void fields(S& s, V& v) { v("list", s.list); }
};
