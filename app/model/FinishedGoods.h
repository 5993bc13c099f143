/*
 * Describes one stock entry of a warehouse: the goods and their codes, the vehicle make and
 * series, prices, amounts and change data. It is a flat record without rules of its own, so
 * nothing here ties the prices or amounts to each other. The fields template passes nearly all
 * members in both directions, with checkInfo and rowIndex as the exceptions.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One goods entry of a warehouse's stock.
struct FinishedGoods : public MapRecord<FinishedGoods>
{
    // 64 bits wide, as are hvCodei and versionLock; storing one of them in an int would lose the
    // upper bits of large values.
    qint64 id = 0;
    int organID = 0;
    int warehouseID = 0;
    QString warehouseName;
    int province = 0;
    int city = 0;
    QString cityName;
    QString provenance;
    QString goodsName;
    QString goodsCode;
    QString goodsSysCode;
    QString goodsAlif;
    QString brandName;
    QString brandCode;
    QString oeCode;
    QString oeCodeAlias;
    QString standCode;
    QString standName;
    QString epcName;
    qint64 hvCodei = 0;
    QString warranty;
    int makeID = 0;
    QString makeName;
    int seriesID = 0;
    QString seriesName;
    QString modelMemo;
    QString gradeCode;
    QString gradeName;
    // Prices are double, so a value such as 0.1 is held approximately; avoid testing two computed
    // prices with ==.
    double costPrice = 0.0;
    double salePrice = 0.0;
    double taxSalePrice = 0.0;
    double guidePrice = 0.0;
    double maxPrice = 0.0;
    double minPrice = 0.0;
    int priceUpdateTime = 0;
    // Text, unlike the int amounts that follow, so it needs converting before any calculation.
    QString packAmount;
    int sellAmount = 0;
    int lockAmount = 0;
    int discardAmount = 0;
    // Held as its own number, not derived from the amounts above; changing sellAmount or
    // lockAmount leaves it as it was.
    int totalAmount = 0;
    int createTime = 0;
    int createUID = 0;
    QString createName;
    int updateTime = 0;
    int updateUID = 0;
    QString updateName;
    qint64 versionLock = 0;
    QString remark;
    // Filled by the import check on this side; only ever sent.
    QString checkInfo;
    // Starts at 0, so 0 can also mean that no row was assigned.
    int rowIndex = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("organID", s.organID);
        v("warehouseID", s.warehouseID);
        v("warehouseName", s.warehouseName);
        v("province", s.province);
        v("city", s.city);
        v("cityName", s.cityName);
        v("provenance", s.provenance);
        v("goodsName", s.goodsName);
        v("goodsCode", s.goodsCode);
        v("goodsSysCode", s.goodsSysCode);
        v("goodsAlif", s.goodsAlif);
        v("brandName", s.brandName);
        v("brandCode", s.brandCode);
        v("oeCode", s.oeCode);
        v("oeCodeAlias", s.oeCodeAlias);
        v("standCode", s.standCode);
        v("standName", s.standName);
        v("epcName", s.epcName);
        v("hvCodei", s.hvCodei);
        v("warranty", s.warranty);
        v("makeID", s.makeID);
        v("makeName", s.makeName);
        v("seriesID", s.seriesID);
        v("seriesName", s.seriesName);
        v("modelMemo", s.modelMemo);
        v("gradeCode", s.gradeCode);
        v("gradeName", s.gradeName);
        v("costPrice", s.costPrice);
        v("salePrice", s.salePrice);
        v("taxSalePrice", s.taxSalePrice);
        v("guidePrice", s.guidePrice);
        v("maxPrice", s.maxPrice);
        v("minPrice", s.minPrice);
        v("priceUpdateTime", s.priceUpdateTime);
        v("packAmount", s.packAmount);
        v("sellAmount", s.sellAmount);
        v("lockAmount", s.lockAmount);
        v("discardAmount", s.discardAmount);
        v("totalAmount", s.totalAmount);
        v("createTime", s.createTime);
        v("createUID", s.createUID);
        v("createName", s.createName);
        v("updateTime", s.updateTime);
        v("updateUID", s.updateUID);
        v("updateName", s.updateName);
        v("versionLock", s.versionLock);
        v("remark", s.remark);
        // The write-only wrapper here and on rowIndex keeps local check results from being taken
        // from a received map.
        v("checkInfo", MapFields::writeOnly(s.checkInfo));
        v("rowIndex", MapFields::writeOnly(s.rowIndex));
    }
};
