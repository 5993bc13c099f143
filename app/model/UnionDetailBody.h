/*
 * Gathers an alliance and its related lists into one record. Members and friends share the type
 * UnionMember, so only the list an entry stands in tells which of the two it is.
 */
#pragma once

#include "LabelInfo.h"
#include "MapFields.h"
#include "UnionInfo.h"
#include "UnionMember.h"
#include "UnionVehicleVos.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One alliance with its members, friends, vehicle entries and labels.
struct UnionDetailBody : public MapRecord<UnionDetailBody>
{
    UnionInfo unionInfo;
    QList<UnionMember> members;
    QList<UnionMember> friends;
    QList<UnionVehicleVos> vehicleVos;
    QList<LabelInfo> labelDetails;

    template <class S, class V> static void fields(S& s, V& v)
    {
        // The key is "union", a C++ keyword that cannot name a member, hence unionInfo.
        v("union", s.unionInfo);
        v("members", s.members);
        v("friends", s.friends);
        v("vehicleVos", s.vehicleVos);
        v("labelDetails", s.labelDetails);
    }
};
