#pragma once

#include "MapFields.h"
#include "OrganGroups.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A list of friend groups with their members.
struct OrganGroupsBody : public MapRecord<OrganGroupsBody>
{
    QList<OrganGroups> organGroups;

    template <class S, class V> static void fields(S& s, V& v) { v("organGroups", s.organGroups); }
};
