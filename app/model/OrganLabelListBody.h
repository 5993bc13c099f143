/*
 * Wraps a list of OrganLabel records, not OrganLabelExt, under the key "organLabelList".
 */
#pragma once

#include "MapFields.h"
#include "OrganLabel.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The organisation's labels.
struct OrganLabelListBody : public MapRecord<OrganLabelListBody>
{
    QList<OrganLabel> organLabelList;

    template <class S, class V> static void fields(S& s, V& v) { v("organLabelList", s.organLabelList); }
};
