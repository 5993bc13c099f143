/*
 * Holds a group's seller mode as plain numbers that start at 0 and are paired with their map keys
 * in fields.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The group's seller mode.
struct BusinessGroupSellerMode : public MapRecord<BusinessGroupSellerMode>
{
    int grpId = 0;
    // Despite the name this is a single number, as are goodsList, csList and recList.
    int sellerList = 0;
    int goodsList = 0;
    int csList = 0;
    int recList = 0;
    int updateTime = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("grpId", s.grpId);
        v("sellerList", s.sellerList);
        v("goodsList", s.goodsList);
        v("csList", s.csList);
        v("recList", s.recList);
        v("updateTime", s.updateTime);
    }
};
