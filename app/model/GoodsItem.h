/*
 * Extends the shared goods description with supplier and quantity details.
 */
#pragma once

#include "GoodsCard.h"

// Goods item quoted for a group-bill line.
struct GoodsItem : public GoodsCard<GoodsItem>
{
    QString item;
    QString supplierType;
    int supplierID = 0;
    QString supplierName;
    int amount = 0;
    int choosed = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("item", s.item);
        // This struct's fields hides the base's, so without this call the twelve GoodsCard pairs
        // would be left out.
        GoodsCard::fields(s, v);
        v("supplierType", s.supplierType);
        v("supplierID", s.supplierID);
        v("supplierName", s.supplierName);
        v("amount", s.amount);
        v("choosed", s.choosed);
    }
};
