/*
 * Binds a flat news notice to map keys.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of ApiService::getLatestNews.
struct LatestNews : public MapRecord<LatestNews>
{
    // An int rather than a bool, and 0 until a value is read, so test it as a number.
    int hasNewMsg = 0;
    int now = 0;
    QString title;
    QString author;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("hasNewMsg", s.hasNewMsg);
        v("now", s.now);
        v("title", s.title);
        v("author", s.author);
    }
};
