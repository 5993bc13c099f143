/*
 * Describes one order as a flat record: the selling and purchasing sides, the amounts and a set of
 * processing states. The fields template pairs each member with its key and does no arithmetic or
 * checking, so amounts and states stay exactly as they were set.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One order with its amounts and processing states.
struct CustomerOrderInfo : public MapRecord<CustomerOrderInfo>
{
    // 64 bits wide, so passing it through an int would cut off values above 2147483647.
    qint64 id = 0;
    int isOnline = 0;
    int sellOID = 0;
    QString sellOrg;
    int purOID = 0;
    QString purOrg;
    QString orderUniqSN;
    int createTime = 0;
    int goodCnt = 0;
    // Amounts are binary floating point, where 0.1 + 0.2 is not exactly 0.3; compare sums with a
    // tolerance or after rounding.
    double regAmt = 0.0;
    double distAmt = 0.0;
    double realAmt = 0.0;
    double preAmt = 0.0;
    double tailAmt = 0.0;
    double dedAmt = 0.0;
    double payAmt = 0.0;
    double invAmt = 0.0;
    QString prePmt;
    QString tailPmt;
    // This and the following states are text, so they are compared as strings and start out empty.
    QString preState;
    QString tailState;
    QString payState;
    QString finaState;
    QString purState;
    QString goodState;
    QString shipState;
    QString dispState;
    QString recvState;
    QString orderState;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("isOnline", s.isOnline);
        v("sellOID", s.sellOID);
        v("sellOrg", s.sellOrg);
        v("purOID", s.purOID);
        v("purOrg", s.purOrg);
        v("orderUniqSN", s.orderUniqSN);
        v("createTime", s.createTime);
        v("goodCnt", s.goodCnt);
        v("regAmt", s.regAmt);
        v("distAmt", s.distAmt);
        v("realAmt", s.realAmt);
        v("preAmt", s.preAmt);
        v("tailAmt", s.tailAmt);
        v("dedAmt", s.dedAmt);
        v("payAmt", s.payAmt);
        v("invAmt", s.invAmt);
        v("prePmt", s.prePmt);
        v("tailPmt", s.tailPmt);
        v("preState", s.preState);
        v("tailState", s.tailState);
        v("payState", s.payState);
        v("finaState", s.finaState);
        v("purState", s.purState);
        v("goodState", s.goodState);
        v("shipState", s.shipState);
        v("dispState", s.dispState);
        v("recvState", s.recvState);
        v("orderState", s.orderState);
    }
};
