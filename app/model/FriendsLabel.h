/*
 * Binds a label entry to map keys, with its two organisations kept apart as organID and
 * friendOrganID.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A label that an organisation attached to a friend organisation.
struct FriendsLabel : public MapRecord<FriendsLabel>
{
    int id = 0;
    int organID = 0;
    int friendOrganID = 0;
    // Bound to a key of its own beside id, so one must not be filled in for the other.
    int labelID = 0;
    QString labelName;
    QString labelType;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("organID", s.organID);
        v("friendOrganID", s.friendOrganID);
        v("labelID", s.labelID);
        v("labelName", s.labelName);
        v("labelType", s.labelType);
    }
};
