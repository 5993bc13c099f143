#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// An organisation id with an access token and an IM token.
struct MyTokenBody : public MapRecord<MyTokenBody>
{
    int organID = 0;
    QString imToken;
    QString accessToken;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("organID", s.organID);
        v("imToken", s.imToken);
        v("accessToken", s.accessToken);
    }
};
