/*
 * Nests one StrictSelectionInfoExt under its own key, so the details sit one level down in the
 * map.
 */
#pragma once

#include "MapFields.h"
#include "StrictSelectionInfoExt.h"

// Reply body of the strict-selection query.
struct StrictSelectionInfo : public MapRecord<StrictSelectionInfo>
{
    StrictSelectionInfoExt strictSelectionInfoExt;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("strictSelectionInfoExt", s.strictSelectionInfoExt);
    }
};
