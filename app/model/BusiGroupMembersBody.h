/*
 * Wraps the group member records in a single list, which fields hands to the visitor under the key
 * grpMembers.
 */
#pragma once

#include "BusiGroupMembers.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of ApiService::getBusiGroupMembers.
struct BusiGroupMembersBody : public MapRecord<BusiGroupMembersBody>
{
    QList<BusiGroupMembers> grpMembers;

    template <class S, class V> static void fields(S& s, V& v) { v("grpMembers", s.grpMembers); }
};
