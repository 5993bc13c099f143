/*
 * Links a group to an organisation through several plain int ids, with no names and no update
 * marks. The ids share one type, so the compiler cannot notice if two of them are swapped in
 * fields.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The friend-group link of a profiled organisation.
struct OrganGroupInfo : public MapRecord<OrganGroupInfo>
{
    int id = 0;
    int groupID = 0;
    int organID = 0;
    int createUID = 0;
    int createTime = 0;
    int unionID = 0;
    int groupOrganID = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("groupID", s.groupID);
        v("organID", s.organID);
        v("createUID", s.createUID);
        v("createTime", s.createTime);
        v("unionID", s.unionID);
        v("groupOrganID", s.groupOrganID);
    }
};
