#pragma once

#include "MapFields.h"
#include "OrderInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A list of orders with their vehicles.
struct OrderListBody : public MapRecord<OrderListBody>
{
    QList<OrderInfo> orderlist;

    template <class S, class V> static void fields(S& s, V& v) { v("orderlist", s.orderlist); }
};
