/*
 * Holds found organisations under "friendsOrgans"; VisibleShareBody has the same element type
 * under "friendsShare", so the two are not interchangeable.
 */
#pragma once

#include "FriendsShare.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Fss004: a search by keyword ("keyWord").
struct VisibleShareOrganBody : public MapRecord<VisibleShareOrganBody>
{
    QList<FriendsShare> friendsOrgans;

    template <class S, class V> static void fields(S& s, V& v) { v("friendsOrgans", s.friendsOrgans); }
};
