/*
 * Ties a user to a role, by code and name, and to an organisation id; the ids start at 0.
 */
#pragma once

#include "MapFields.h"

#include <QString>

// One role of the user.
struct UserRole : public MapRecord<UserRole>
{
    int userID = 0;
    QString roleCode;
    int organID = 0;
    QString roleName;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("userID", s.userID);
        v("roleCode", s.roleCode);
        v("organID", s.organID);
        v("roleName", s.roleName);
    }
};
