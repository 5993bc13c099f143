/*
 * Wraps a single address record under "organReceiveAddressExt"; the list form uses a different
 * key, with "List" at the end.
 */
#pragma once

#include "MapFields.h"
#include "OrganReceiveAddressInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One address.
struct OrganReceiveAddressBody : public MapRecord<OrganReceiveAddressBody>
{
    OrganReceiveAddressInfo organReceiveAddressExt;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("organReceiveAddressExt", s.organReceiveAddressExt);
    }
};
