#pragma once

#include "GrpAdFiles.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One advertisement with its own files, as the announcement bar reads it.
struct GrpAd : public MapRecord<GrpAd>
{
    int id = 0;
    int grpId = 0;
    QString title;
    int range = 0;
    int createTime = 0;
    int updateTime = 0;
    int beginTime = 0;
    int endTime = 0;
    QString content;
    QList<GrpAdFiles> files;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("grpId", s.grpId);
        v("title", s.title);
        v("range", s.range);
        v("createTime", s.createTime);
        v("updateTime", s.updateTime);
        v("beginTime", s.beginTime);
        v("endTime", s.endTime);
        v("content", s.content);
        v("files", s.files);
    }
};
