#pragma once

#include "FriendsLabel.h"
#include "MapFields.h"
#include "OrganLabelExt.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The organisation's labels and the labels given to one friend organisation.
struct OrganLabelFriendBody : public MapRecord<OrganLabelFriendBody>
{
    QList<OrganLabelExt> organLabel;
    QList<FriendsLabel> friendsLabel;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("organLabel", s.organLabel);
        v("friendsLabel", s.friendsLabel);
    }
};
