/*
 * Converts the flat record of one project to and from a QVariantMap, key by key.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One collect project.
struct MsgCollectProject : public MapRecord<MsgCollectProject>
{
    int id = 0;
    int organID = 0;
    QString remarks;
    QString projectNo;
    int createUID = 0;
    // Held as a 32-bit int, so a time above 2147483647 loads as 0, the same as a missing one.
    int createTime = 0;
    int updateTime = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("organID", s.organID);
        v("remarks", s.remarks);
        v("projectNo", s.projectNo);
        v("createUID", s.createUID);
        v("createTime", s.createTime);
        v("updateTime", s.updateTime);
    }
};
