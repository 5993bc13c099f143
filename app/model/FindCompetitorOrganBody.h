#pragma once

#include "FindCompetitorOrgan.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of tks2/oum607: competitor search by keyword.
struct FindCompetitorOrganBody : public MapRecord<FindCompetitorOrganBody>
{
    QList<FindCompetitorOrgan> organs;

    template <class S, class V> static void fields(S& s, V& v) { v("organs", s.organs); }
};
