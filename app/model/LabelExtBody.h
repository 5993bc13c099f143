#pragma once

#include "MapFields.h"
#include "OrganLabelExt.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of tks2/lab014: the organisation's labels with type and count.
struct LabelExtBody : public MapRecord<LabelExtBody>
{
    QList<OrganLabelExt> list;

    template <class S, class V> static void fields(S& s, V& v) { v("list", s.list); }
};
