#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The fee of a membership purchase: total, base and attached part.
struct VipCharge : public MapRecord<VipCharge>
{
    int totalFee = 0;
    int baseFee = 0;
    int attachFee = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("totalFee", s.totalFee);
        v("baseFee", s.baseFee);
        v("attachFee", s.attachFee);
    }
};
