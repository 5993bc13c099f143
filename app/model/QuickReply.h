#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One quick-reply phrase.
struct QuickReply : public MapRecord<QuickReply>
{
    int id = 0;
    QString shortcut;
    QString content;
    int isDeleted = 0;
    int useCountLastMonth = 0;
    int useCountCurrentMonth = 0;
    int createTime = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("shortcut", s.shortcut);
        v("content", s.content);
        v("isDeleted", s.isDeleted);
        v("useCountLastMonth", s.useCountLastMonth);
        v("useCountCurrentMonth", s.useCountCurrentMonth);
        v("createTime", s.createTime);
    }
};
