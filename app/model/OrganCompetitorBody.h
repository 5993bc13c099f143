/*
 * Wraps the competitor entries of a reply; toMap writes the key even for an empty list, as an
 * empty QVariantList.
 */
#pragma once

#include "MapFields.h"
#include "OrganCompetitor.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of oum603: the registered competitors.
struct OrganCompetitorBody : public MapRecord<OrganCompetitorBody>
{
    QList<OrganCompetitor> organCompeteExtsList;

    template <class S, class V> static void fields(S& s, V& v) { v("organCompeteExtsList", s.organCompeteExtsList); }
};
