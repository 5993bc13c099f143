/*
 * Binds one label of the list in GroupMemberBody. The type is a number here, whereas FriendsLabel
 * keeps its labelType as text.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A label beside an organisation group's members.
struct GroupMemberLable : public MapRecord<GroupMemberLable>
{
    int id = 0;
    QString labelName;
    int type = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("labelName", s.labelName);
        v("type", s.type);
    }
};
