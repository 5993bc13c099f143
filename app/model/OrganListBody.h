#pragma once

#include "MapFields.h"
#include "OrganFriendInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A list of friend organisations.
struct OrganListBody : public MapRecord<OrganListBody>
{
    // Read from "list", written back as "organs".
    QList<OrganFriendInfo> list;

    template <class S, class V> static void fields(S& s, V& v) { v("list", MapFields::writtenAs("organs", s.list)); }
};
