/*
 * Wraps stock entries in a single list, which fields hands to the visitor under the plain key
 * list.
 */
#pragma once

#include "FinishedGoods.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A list of stock goods entries.
struct FinishedGoodsBody : public MapRecord<FinishedGoodsBody>
{
    QList<FinishedGoods> list;

    template <class S, class V> static void fields(S& s, V& v) { v("list", s.list); }
};
