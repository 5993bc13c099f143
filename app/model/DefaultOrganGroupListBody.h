/*
 * Wraps organisation groups, whose members come from OrganGroupCard, in a single list under the
 * key organGroups.
 */
#pragma once

#include "DefaultOrganGroupBody.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A list of organisation groups.
struct DefaultOrganGroupListBody : public MapRecord<DefaultOrganGroupListBody>
{
    QList<DefaultOrganGroupBody> organGroups;

    template <class S, class V> static void fields(S& s, V& v) { v("organGroups", s.organGroups); }
};
