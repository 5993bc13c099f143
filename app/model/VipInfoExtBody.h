/*
 * Joins the membership record with "ascore" and a text. This "desc" is separate from the one
 * inside mbInfoExt.
 */
#pragma once

#include "MapFields.h"
#include "VipInfoExt.h"

#include <QString>

// Reply body of the membership query.
struct VipInfoExtBody : public MapRecord<VipInfoExtBody>
{
    VipInfoExt mbInfoExt;
    int ascore = 0;
    QString desc;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("mbInfoExt", s.mbInfoExt);
        v("ascore", s.ascore);
        v("desc", s.desc);
    }
};
