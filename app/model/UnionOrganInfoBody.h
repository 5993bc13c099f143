#pragma once

#include "MapFields.h"
#include "UnionOrganInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A list of organisations as seen from an alliance.
struct UnionOrganInfoBody : public MapRecord<UnionOrganInfoBody>
{
    QList<UnionOrganInfo> organs;

    template <class S, class V> static void fields(S& s, V& v) { v("organs", s.organs); }
};
