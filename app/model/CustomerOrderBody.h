#pragma once

#include "CustomerOrderInfo.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A list of orders with their amounts and processing states.
struct CustomerOrderBody : public MapRecord<CustomerOrderBody>
{
    QList<CustomerOrderInfo> orderList;

    template <class S, class V> static void fields(S& s, V& v) { v("orderList", s.orderList); }
};
