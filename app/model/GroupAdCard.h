#pragma once

#include "MapFields.h"

#include <QString>

// A business group's advertisement as several replies list it under their own
// names; content is an HTML fragment.
template <class R> struct GroupAdCard : public MapRecord<R>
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
