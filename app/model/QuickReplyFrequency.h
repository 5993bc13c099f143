#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The usage counter of one phrase.
struct QuickReplyFrequency : public MapRecord<QuickReplyFrequency>
{
    int id = 0;
    int count = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("count", s.count);
    }
};
