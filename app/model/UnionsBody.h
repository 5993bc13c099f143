/*
 * Holds alliances as a list under "unions"; the entries are complete UnionInfo records.
 */
#pragma once

#include "MapFields.h"
#include "UnionInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A list of alliances.
struct UnionsBody : public MapRecord<UnionsBody>
{
    QList<UnionInfo> unions;

    template <class S, class V> static void fields(S& s, V& v) { v("unions", s.unions); }
};
