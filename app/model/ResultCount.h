#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One count.
struct ResultCount : public MapRecord<ResultCount>
{
    int count = 0;

    template <class S, class V> static void fields(S& s, V& v) { v("count", s.count); }
};
