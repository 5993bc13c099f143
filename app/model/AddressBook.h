#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Short card of an organisation found for a telephone number.
struct AddressBook : public MapRecord<AddressBook>
{
    QString describe;
    QString logoPath;
    int organID = 0;
    QString organName;
    QString phone;
    int status = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("describe", s.describe);
        v("logoPath", s.logoPath);
        v("organID", s.organID);
        v("organName", s.organName);
        v("phone", s.phone);
        v("status", s.status);
    }
};
