#pragma once

#include "MapFields.h"
#include "SimpleOrgan.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of ApiService::getFriendOrgans, a paged search of friend organisations.
struct SimpleOrganBody : public MapRecord<SimpleOrganBody>
{
    QList<SimpleOrgan> organs;
    int total = 0;
    int beginnum = 0; // the server's spelling, all lower case

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("organs", s.organs);
        v("total", s.total);
        v("beginnum", s.beginnum);
    }
};
