#pragma once

#include "MapFields.h"
#include "OrganDetails.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of tks2/unm029: organisations of an alliance with their employees.
struct OrganDetailsBody : public MapRecord<OrganDetailsBody>
{
    QList<OrganDetails> organDetails;

    template <class S, class V> static void fields(S& s, V& v) { v("organDetails", s.organDetails); }
};
