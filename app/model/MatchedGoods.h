#pragma once

#include "GoodsCard.h"

// Goods matched to a parts-bill line.
struct MatchedGoods : public GoodsCard<MatchedGoods>
{
    int amount = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        GoodsCard::fields(s, v);
        v("amount", s.amount);
    }
};
