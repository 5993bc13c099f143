#pragma once

#include "GoodsFields.h"

// Goods matched to a parts-bill line.
struct MatchedGoods : public GoodsFields<MatchedGoods>
{
    int amount = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        goodsFields(s, v);
        v("amount", s.amount);
    }
};
