/*
 * Binds one list of OrganCustom records to the map key "organDevelopedExtList"; the string is what
 * must match the reply.
 */
#pragma once

#include "MapFields.h"
#include "OrganCustom.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of tks2/oum602: the developed customers.
struct OrganCustomBody : public MapRecord<OrganCustomBody>
{
    QList<OrganCustom> organDevelopedExtList;

    template <class S, class V> static void fields(S& s, V& v) { v("organDevelopedExtList", s.organDevelopedExtList); }
};
