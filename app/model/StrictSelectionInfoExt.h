/*
 * Ties four members to the map keys that carry the same names, through one visitor template. The
 * number starts at 0 and the texts start empty.
 */
#pragma once

#include "MapFields.h"

#include <QString>

// An organisation's strict-selection details.
struct StrictSelectionInfoExt : public MapRecord<StrictSelectionInfoExt>
{
    QString organName;
    int strictSelection = 0;
    QString baseDeposit;
    QString scope;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("organName", s.organName);
        v("strictSelection", s.strictSelection);
        v("baseDeposit", s.baseDeposit);
        v("scope", s.scope);
    }
};
