/*
 * Holds member organisations under "organs", the key UnionOrganInfoBody also uses for a different
 * element type.
 */
#pragma once

#include "MapFields.h"
#include "UnionMember.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A list of member organisations.
struct UnionMemberBody : public MapRecord<UnionMemberBody>
{
    QList<UnionMember> organs;

    template <class S, class V> static void fields(S& s, V& v) { v("organs", s.organs); }
};
