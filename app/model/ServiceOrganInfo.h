#pragma once

#include "MapFields.h"
#include "OrganInfo.h"
#include "UserInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The service organisation pinned at the top of the conversation list.
struct ServiceOrganInfo : public MapRecord<ServiceOrganInfo>
{
    OrganInfo organ;
    UserInfo user;
    int role = 0; // 0: purchasing agent, otherwise maintainer

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("organ", s.organ);
        v("user", s.user);
        v("role", s.role);
    }
};
