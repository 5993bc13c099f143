#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Goods matched to a parts-bill line.
struct MatchedGoods : public MapRecord<MatchedGoods>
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
    int amount = 0;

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
        v("amount", s.amount);
    }
};
