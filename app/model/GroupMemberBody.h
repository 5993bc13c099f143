#pragma once

#include "FriendInfo.h"
#include "GroupMemberLable.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The member organisations of a group and their labels.
struct GroupMemberBody : public MapRecord<GroupMemberBody>
{
    QList<FriendInfo> organs;
    QList<GroupMemberLable> labels;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("organs", s.organs);
        v("labels", s.labels);
    }
};
