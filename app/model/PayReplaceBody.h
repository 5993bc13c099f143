#pragma once

#include "MapFields.h"
#include "PaymentInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One pay-on-behalf order with whether it may be paid, a message and "ascore".
struct PayReplaceBody : public MapRecord<PayReplaceBody>
{
    PaymentInfo replace;
    int ascore = 0;
    QString msg;
    int allowPay = 0;
    int sTime = 0;
    int status = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("replace", s.replace);
        v("ascore", s.ascore);
        v("msg", s.msg);
        v("allowPay", s.allowPay);
        v("sTime", s.sTime);
        v("status", s.status);
    }
};
