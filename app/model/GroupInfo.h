/*
 * Binds one bill line and the goods quoted for it to map keys.
 */
#pragma once

#include "GoodsItem.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One line of a quote's group bill.
struct GroupInfo : public MapRecord<GroupInfo>
{
    int itemNo = 0;
    QString partName;
    // The line's own amount; a GoodsItem in goodBill has another, and nothing here keeps them
    // equal.
    int amount = 0;
    QList<GoodsItem> goodBill;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("itemNo", s.itemNo);
        v("partName", s.partName);
        v("amount", s.amount);
        v("goodBill", s.goodBill);
    }
};
