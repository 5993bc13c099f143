#pragma once

#include "MapFields.h"

#include <QString>

// The goods description that bill lines carry under their own record names
// (goods quoted for a group-bill line, goods matched to a parts-bill line).
template <class R> struct GoodsCard : public MapRecord<R>
{
    QString goodsSysCode;
    QString standCode;
    QString goodsName;
    QString goodsCode;
    QString brandName;
    QString brandCode;
    QString oeCode;
    QString gradeCode;
    QString gradeName;
    double costPrice = 0.0;
    double price = 0.0;
    QString warranty;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("goodsSysCode", s.goodsSysCode);
        v("standCode", s.standCode);
        v("goodsName", s.goodsName);
        v("goodsCode", s.goodsCode);
        v("brandName", s.brandName);
        v("brandCode", s.brandCode);
        v("oeCode", s.oeCode);
        v("gradeCode", s.gradeCode);
        v("gradeName", s.gradeName);
        v("costPrice", s.costPrice);
        v("price", s.price);
        v("warranty", s.warranty);
    }
};
