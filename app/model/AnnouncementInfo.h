#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One platform announcement.
struct AnnouncementInfo : public MapRecord<AnnouncementInfo>
{
    int id = 0;
    QString title;
    int sort = 0;
    int isEffective = 0;
    int isDeleted = 0;
    int startTime = 0;
    int endTime = 0;
    int createUID = 0;
    int createTime = 0;
    int updateUID = 0;
    int updateTime = 0;
    QString content;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("title", s.title);
        v("sort", s.sort);
        v("isEffective", s.isEffective);
        v("isDeleted", s.isDeleted);
        v("startTime", s.startTime);
        v("endTime", s.endTime);
        v("createUID", s.createUID);
        v("createTime", s.createTime);
        v("updateUID", s.updateUID);
        v("updateTime", s.updateTime);
        v("content", s.content);
    }
};
