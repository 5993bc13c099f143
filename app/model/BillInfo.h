#pragma once

#include "MapFields.h"
#include "MatchedGoods.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One line of an inquiry's parts bill.
struct BillInfo : public MapRecord<BillInfo>
{
    int itemNo = 0;
    QString aliasName;
    QString standName;
    QString standCode;
    QString oeCode;
    QString mainGradeCode;
    QString mainGradeName;
    QString minorGradeCode;
    QString minorGradeName;
    QString brandName;
    QString brandCode;
    QString goodsSysCode;
    QString goodsName;
    int amount = 0;
    QList<MatchedGoods> goodsList;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("itemNo", s.itemNo);
        v("aliasName", s.aliasName);
        v("standName", s.standName);
        v("standCode", s.standCode);
        v("oeCode", s.oeCode);
        v("mainGradeCode", s.mainGradeCode);
        v("mainGradeName", s.mainGradeName);
        v("minorGradeCode", s.minorGradeCode);
        v("minorGradeName", s.minorGradeName);
        v("brandName", s.brandName);
        v("brandCode", s.brandCode);
        v("goodsSysCode", s.goodsSysCode);
        v("goodsName", s.goodsName);
        v("amount", s.amount);
        v("goodsList", s.goodsList);
    }
};
