#pragma once

#include "MapFields.h"
#include "OrganMakers.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A list of car makers with organisation names and counts.
struct OrganMakersBody : public MapRecord<OrganMakersBody>
{
    QList<OrganMakers> exts;

    template <class S, class V> static void fields(S& s, V& v) { v("exts", s.exts); }
};
