/*
 * Joins an order with a text. The order of the calls in fields does not matter, as a QVariantMap
 * sorts its keys.
 */
#pragma once

#include "MapFields.h"
#include "PaymentInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A pay-on-behalf order with its instant-message text.
struct PaymentRespBody : public MapRecord<PaymentRespBody>
{
    PaymentInfo replace;
    QString imMsg;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("imMsg", s.imMsg);
        v("replace", s.replace);
    }
};
