#pragma once

#include "MapFields.h"
#include "UserRole.h"

#include <QList>

// Reply body of the user's role query.
struct HctRolesBody : public MapRecord<HctRolesBody>
{
    QList<UserRole> userRoleList;

    template <class S, class V> static void fields(S& s, V& v) { v("userRoleList", s.userRoleList); }
};
