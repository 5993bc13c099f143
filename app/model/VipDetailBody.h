#pragma once

#include "MapFields.h"
#include "OrganVipExt.h"
#include "VipDetail.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The organisation's membership, the grades on offer, the month choices and "ascore".
struct VipDetailBody : public MapRecord<VipDetailBody>
{
    OrganVipExt organMmbExt;
    QList<VipDetail> cfgList;
    int ascore = 0;
    QStringList months;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("organMmbExt", s.organMmbExt);
        v("cfgList", s.cfgList);
        v("ascore", s.ascore);
        v("months", s.months);
    }
};
