/*
 * Wraps a list of address records under "organReceiveAddressExtList"; each entry has the same
 * shape as the one in OrganReceiveAddressBody.
 */
#pragma once

#include "MapFields.h"
#include "OrganReceiveAddressInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The organisation's addresses.
struct OrganReceiveAddressListBody : public MapRecord<OrganReceiveAddressListBody>
{
    QList<OrganReceiveAddressInfo> organReceiveAddressExtList;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("organReceiveAddressExtList", s.organReceiveAddressExtList);
    }
};
