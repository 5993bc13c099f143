#pragma once

#include "MapFields.h"
#include "QuoteAmountInfo.h"
#include "QuoteBaseInfo.h"
#include "QuoteDetailInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A whole quote, as sent to the service.
struct QuoteSaveParam : public MapRecord<QuoteSaveParam>
{
    QString quoUniqSN;
    QuoteBaseInfo base;
    QuoteAmountInfo extBase;
    QuoteDetailInfo detBase;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("quoUniqSN", s.quoUniqSN);
        v("base", s.base);
        v("extBase", s.extBase);
        v("detBase", s.detBase);
    }

    // Only ever sent; reading a quote back is not implemented.
    void loadMap(const QVariantMap&) override { MapFields::notImplemented(); }
};
