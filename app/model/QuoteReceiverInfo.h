#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A quote's serial number and a receiving user.
struct QuoteReceiverInfo : public MapRecord<QuoteReceiverInfo>
{
    int recvUID = 0;
    QString quoUniqSN;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("recvUID", s.recvUID);
        v("quoUniqSN", s.quoUniqSN);
    }
};
