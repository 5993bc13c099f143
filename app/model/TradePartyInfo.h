#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The ids of the buying, selling and SP organisations and users.
// Only ever read: its map form is empty.
struct TradePartyInfo : public MapRecord<TradePartyInfo>
{
    QString spOrganId;
    QString spUserId;
    QString buyUserId;
    QString buyOrganId;
    QString sellUserId;
    QString sellOrganId;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("spOrganId", MapFields::readOnly(s.spOrganId));
        v("spUserId", MapFields::readOnly(s.spUserId));
        v("buyUserId", MapFields::readOnly(s.buyUserId));
        v("buyOrganId", MapFields::readOnly(s.buyOrganId));
        v("sellUserId", MapFields::readOnly(s.sellUserId));
        v("sellOrganId", MapFields::readOnly(s.sellOrganId));
    }
};
