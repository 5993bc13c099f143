#pragma once

#include "GoodsCodePair.h"
#include "GoodsSaveError.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Outcome of saving goods.
struct SaveGoodsBody : public MapRecord<SaveGoodsBody>
{
    QList<GoodsCodePair> sysCodeList;
    QList<GoodsSaveError> errGoodsList;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("sysCodeList", s.sysCodeList);
        v("errGoodsList", s.errGoodsList);
    }

    // Never sent back to the server; the map form is not implemented.
    QVariantMap toMap() const override { MapFields::notImplemented(); }
};
