#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A type, a flag and a list of organisation texts.
struct InviteOrganInfo : public MapRecord<InviteOrganInfo>
{
    int type = 0;
    bool flag = false;
    QStringList organList;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("type", s.type);
        v("flag", s.flag);
        v("organList", s.organList);
    }

    // Never sent back to the server; the map form is not implemented.
    QVariantMap toMap() const override { MapFields::notImplemented(); }
};
