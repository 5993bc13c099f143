#pragma once

#include "ApplyInfo.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A list of applications.
struct ApplyBody : public MapRecord<ApplyBody>
{
    QList<ApplyInfo> applies;

    template <class S, class V> static void fields(S& s, V& v) { v("applies", s.applies); }
};
