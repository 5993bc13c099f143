/*
 * Describes one label as a flat record, with its owner, its type and the marks of its creation and
 * last update.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A label with its type and member count.
struct OrganLabelExt : public MapRecord<OrganLabelExt>
{
    int id = 0;
    int organID = 0;
    int isDefault = 0;
    QString labelName;
    int createUID = 0;
    int createTime = 0;
    int updateUID = 0;
    int updateTime = 0;
    int type = 0;
    // Carried as a plain number; this type holds no member list to check it against, so it can go
    // stale after a local change.
    int count = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("organID", s.organID);
        v("isDefault", s.isDefault);
        v("labelName", s.labelName);
        v("createUID", s.createUID);
        v("createTime", s.createTime);
        v("updateUID", s.updateUID);
        v("updateTime", s.updateTime);
        v("type", s.type);
        v("count", s.count);
    }
};
