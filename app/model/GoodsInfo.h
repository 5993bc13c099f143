/*
 * Binds one catalogue entry to its map keys, with two kinds of binding side by side. Plain members
 * travel in both directions, while the five wrapped in writeOnly go out but are not filled from a
 * reply. A record read from a reply therefore needs those five set by the caller before it is
 * sent, or their defaults go out.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One goods entry of the catalogue.
struct GoodsInfo : public MapRecord<GoodsInfo>
{
    qint64 id = 0;
    int organID = 0;
    int isOpen = 0;
    QString goodsSysCode;
    QString goodsName;
    QString goodsCode;
    QString brandName;
    QString brandCode;
    QString oeCode;
    QString warranty;
    QString standName;
    QString makeName;
    QString seriesName;
    QString remark;
    double costPrice = 0.0;
    double salePrice = 0.0;
    double costPrice2 = 0.0;
    int priceUpdateTime = 0;
    // Supplier and vehicle ids are only ever sent, never taken from a reply.
    QString supplierName;
    // Stands among the write-only members but is bound plainly, so a reply does fill it.
    QString cityName;
    QString supplierType;
    int supplierID = 0;
    int makeID = 0;
    int seriesID = 0;
    QString checkInfo;
    int excelid = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("organID", s.organID);
        v("isOpen", s.isOpen);
        v("goodsSysCode", s.goodsSysCode);
        v("goodsName", s.goodsName);
        v("goodsCode", s.goodsCode);
        v("brandName", s.brandName);
        v("brandCode", s.brandCode);
        v("oeCode", s.oeCode);
        v("warranty", s.warranty);
        v("standName", s.standName);
        v("makeName", s.makeName);
        v("seriesName", s.seriesName);
        v("remark", s.remark);
        v("costPrice", s.costPrice);
        v("salePrice", s.salePrice);
        v("costPrice2", s.costPrice2);
        v("priceUpdateTime", s.priceUpdateTime);
        v("supplierName", MapFields::writeOnly(s.supplierName));
        v("cityName", s.cityName);
        v("supplierType", MapFields::writeOnly(s.supplierType));
        // A fresh record read from a reply that holds supplierID 7 still has 0 here, and writing
        // it back gives 0.
        v("supplierID", MapFields::writeOnly(s.supplierID));
        v("makeID", MapFields::writeOnly(s.makeID));
        v("seriesID", MapFields::writeOnly(s.seriesID));
        v("checkInfo", s.checkInfo);
        v("excelid", s.excelid);
    }
};
