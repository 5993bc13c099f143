/*
 * Binds the member entries under list; the label is identified inside the entries, not beside
 * them.
 */
#pragma once

#include "LabelMember.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The member entries of one label.
struct LabelMemberBody : public MapRecord<LabelMemberBody>
{
    QList<LabelMember> list;

    template <class S, class V> static void fields(S& s, V& v) { v("list", s.list); }
};
