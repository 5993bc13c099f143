#pragma once

#include "MapFields.h"

#include <QString>

// The short organisation card that the friend-sharing service and the
// competitor search both list under their own names.
template <class R> struct OrganCard : public MapRecord<R>
{
    int organID = 0;
    QString organName;
    QString logoPath;
    int status = 0;
    QString phone;
    QString describe;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("organID", s.organID);
        v("organName", s.organName);
        v("logoPath", s.logoPath);
        v("status", s.status);
        v("phone", s.phone);
        v("describe", s.describe);
    }
};
