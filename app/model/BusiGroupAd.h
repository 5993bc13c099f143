#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One advertisement as the group dialog reads it: files inside the
// advertisement are not read, only the reply's top-level list.
struct BusiGroupAd : public MapRecord<BusiGroupAd>
{
    int id = 0;
    int grpId = 0;
    QString title;
    int range = 0;
    int createTime = 0;
    int updateTime = 0;
    int beginTime = 0;
    int endTime = 0;
    QString content; // HTML fragment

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
    }
};
