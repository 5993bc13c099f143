/*
 * Converts one order between a QVariantMap and flat members. Amounts and counts are taken as they
 * stand in the map; nothing here sums or checks them against each other. A missing number loads as
 * 0, so it cannot be told from a real zero afterwards.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One order with its vehicle, amounts and counts.
struct OrderInfo : public MapRecord<OrderInfo>
{
    // 64 bits wide, so an id such as 3000000000 survives, where an int member would load 0. It is
    // written back as a number, not as text.
    qint64 id = 0;
    QString orderUniqSN;
    QString orderSN;
    QString appChan;
    QString sellChan;
    int unionID = 0;
    QString unionName;
    int isOnline = 0;
    int sellOID = 0;
    QString sellOrg;
    int purOID = 0;
    QString purOrg;
    // States are kept as text without a check against known values, so an unfamiliar state passes
    // through unchanged and a missing one is empty.
    QString orderState;
    QString vinCode;
    int makeID = 0;
    int seriesID = 0;
    int yearTime = 0;
    int modelID = 0;
    // Binary floating point: 19.99 is held as the nearest double, so sums of amounts should be
    // compared with a tolerance, not for equality.
    double realAmt = 0.0;
    double retAmt = 0.0;
    int modifyCnt = 0;
    int retCnt = 0;
    int createTime = 0;
    int modifyTime = 0;
    int goodCnt = 0;
    int cateCnt = 0;
    QString carInfo;
    QString roomID;
    QString payState;
    QString shipState;
    QString tailPmt;
    QString type;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("orderUniqSN", s.orderUniqSN);
        v("orderSN", s.orderSN);
        v("appChan", s.appChan);
        v("sellChan", s.sellChan);
        v("unionID", s.unionID);
        v("unionName", s.unionName);
        v("isOnline", s.isOnline);
        v("sellOID", s.sellOID);
        v("sellOrg", s.sellOrg);
        v("purOID", s.purOID);
        v("purOrg", s.purOrg);
        v("orderState", s.orderState);
        v("vinCode", s.vinCode);
        v("makeID", s.makeID);
        v("seriesID", s.seriesID);
        v("yearTime", s.yearTime);
        v("modelID", s.modelID);
        v("realAmt", s.realAmt);
        v("retAmt", s.retAmt);
        v("modifyCnt", s.modifyCnt);
        v("retCnt", s.retCnt);
        v("createTime", s.createTime);
        v("modifyTime", s.modifyTime);
        v("goodCnt", s.goodCnt);
        v("cateCnt", s.cateCnt);
        v("carInfo", s.carInfo);
        v("roomID", s.roomID);
        v("payState", s.payState);
        v("shipState", s.shipState);
        v("tailPmt", s.tailPmt);
        v("type", s.type);
    }
};
