#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The amounts and terms of a quote.
struct QuoteAmountInfo : public MapRecord<QuoteAmountInfo>
{
    double regAmt = 0.0;
    double distAmt = 0.0;
    double realAmt = 0.0;
    double preAmt = 0.0;
    double tailAmt = 0.0;
    QString disMemo;
    QString prePmt;
    QString tailPmtt;
    int checkDuration = 0;
    int checkEndTime = 0;
    double invAmt = 0.0;
    QString invType;
    QString invTaxNum;
    QString invTitle;
    QString invCorpAddr;
    QString invCorpTel;
    QString invBank;
    QString invAccntNum;
    QString invMemo;
    QString payAccntType;
    QString payAccntName;
    QString payBank;
    QString payAccntNum;
    QString shipType;
    QString shipContName;
    QString shipContTel;
    int shipProvince = 0;
    int shipCity = 0;
    int shipDistrict = 0;
    QString shipAddr;
    QString shipLogistics;
    QString shipMemo;
    double shipCollectAmt = 0.0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("regAmt", s.regAmt);
        v("distAmt", s.distAmt);
        v("realAmt", s.realAmt);
        v("preAmt", s.preAmt);
        v("tailAmt", s.tailAmt);
        v("disMemo", s.disMemo);
        v("prePmt", s.prePmt);
        v("tailPmtt", s.tailPmtt);
        v("checkDuration", s.checkDuration);
        v("checkEndTime", s.checkEndTime);
        v("invAmt", s.invAmt);
        v("invType", s.invType);
        v("invTaxNum", s.invTaxNum);
        v("invTitle", s.invTitle);
        v("invCorpAddr", s.invCorpAddr);
        v("invCorpTel", s.invCorpTel);
        v("invBank", s.invBank);
        v("invAccntNum", s.invAccntNum);
        v("invMemo", s.invMemo);
        v("payAccntType", s.payAccntType);
        v("payAccntName", s.payAccntName);
        v("payBank", s.payBank);
        v("payAccntNum", s.payAccntNum);
        v("shipType", s.shipType);
        v("shipContName", s.shipContName);
        v("shipContTel", s.shipContTel);
        v("shipProvince", s.shipProvince);
        v("shipCity", s.shipCity);
        v("shipDistrict", s.shipDistrict);
        v("shipAddr", s.shipAddr);
        v("shipLogistics", s.shipLogistics);
        v("shipMemo", s.shipMemo);
        v("shipCollectAmt", s.shipCollectAmt);
    }
};
