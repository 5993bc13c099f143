/*
 * Provides the shared members of a friend group as a base template. R is the concrete record,
 * handed on to MapRecord so that the conversion can work on the derived type.
 */
#pragma once

#include "MapFields.h"

#include <QString>

// An organisation's friend group as several replies list it under their own
// names.
template <class R> struct OrganGroupCard : public MapRecord<R>
{
    int id = 0;
    int organID = 0;
    int sort = 0;
    QString groupName;
    int createUID = 0;
    int createTime = 0;
    int updateUID = 0;
    int updateTime = 0;
    int defaulted = 0;

    // S may be the derived record, whose inherited members are then found by name.
    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("organID", s.organID);
        v("sort", s.sort);
        v("groupName", s.groupName);
        v("createUID", s.createUID);
        v("createTime", s.createTime);
        v("updateUID", s.updateUID);
        v("updateTime", s.updateTime);
        v("defaulted", s.defaulted);
    }
};
