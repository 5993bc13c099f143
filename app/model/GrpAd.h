#pragma once

#include "GroupAdCard.h"
#include "GrpAdFiles.h"

// One advertisement with its own files, as the announcement bar reads it.
struct GrpAd : public GroupAdCard<GrpAd>
{
    QList<GrpAdFiles> files;

    template <class S, class V> static void fields(S& s, V& v)
    {
        GroupAdCard::fields(s, v);
        v("files", s.files);
    }
};
