#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Goods item quoted for a group-bill line.
struct GoodsItem : public MapRecord<GoodsItem>
{
    QString item;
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
    QString supplierType;
    int supplierID = 0;
    QString supplierName;
    int amount = 0;
    int choosed = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("item", s.item);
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
        v("supplierType", s.supplierType);
        v("supplierID", s.supplierID);
        v("supplierName", s.supplierName);
        v("amount", s.amount);
        v("choosed", s.choosed);
    }
};
