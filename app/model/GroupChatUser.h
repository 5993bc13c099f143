/*
 * Binds a mark beside a nested UserInfo, so the user's own keys stay below user and cannot clash
 * with isOfficeWork.
 */
#pragma once

#include "MapFields.h"
#include "UserInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A user with an office-work mark.
struct GroupChatUser : public MapRecord<GroupChatUser>
{
    int isOfficeWork = 0;
    UserInfo user;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("isOfficeWork", s.isOfficeWork);
        v("user", s.user);
    }
};
