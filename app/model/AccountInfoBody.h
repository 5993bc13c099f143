#pragma once

#include "AccountInfo.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Two lists of payment accounts.
struct AccountInfoBody : public MapRecord<AccountInfoBody>
{
    QList<AccountInfo> pinfo;
    QList<AccountInfo> rinfo;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("pinfo", s.pinfo);
        v("rinfo", s.rinfo);
    }
};
