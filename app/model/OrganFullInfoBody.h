/*
 * Joins an organisation with its membership data, labels and group link, each under its own
 * top-level key. The nested types bring their own keys, so this list names just the outermost
 * level.
 */
#pragma once

#include "MapFields.h"
#include "FriendsLabel.h"
#include "OrganGroupInfo.h"
#include "OrganInfo.h"
#include "VipInfoExt.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of the organisation query ApiService::getOrganInfo (service path "tks2/oum202", asked with the orga.
struct OrganFullInfoBody : public MapRecord<OrganFullInfoBody>
{
    OrganInfo organ;
    VipInfoExt mbInfoExt;
    int ascore = 0;
    int isOrganFriends = 0;
    QList<FriendsLabel> friendsLabel;
    // One record, not a list; until it is filled, its ids are all 0.
    OrganGroupInfo organGroupInfo;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("organ", s.organ);
        v("mbInfoExt", s.mbInfoExt);
        v("ascore", s.ascore);
        v("isOrganFriends", s.isOrganFriends);
        v("friendsLabel", s.friendsLabel);
        v("organGroupInfo", s.organGroupInfo);
    }
};
