/*
 * Binds label entries under the key details, where LabelMemberBody and LabelExtBody use list.
 */
#pragma once

#include "LabelInfo.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A list of label entries.
struct LabelInfoBody : public MapRecord<LabelInfoBody>
{
    QList<LabelInfo> details;

    template <class S, class V> static void fields(S& s, V& v) { v("details", s.details); }
};
