/*
 * Binds an invitation's code, type and indId to map keys; an untouched record has an empty code
 * and zeros.
 */
#pragma once

#include "MapFields.h"

#include <QString>

// The invitation registered for a phone number.
struct InviteInfo : public MapRecord<InviteInfo>
{
    QString inviteCode;
    int inviteType = 0;
    int indId = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("inviteCode", s.inviteCode);
        v("inviteType", s.inviteType);
        v("indId", s.indId);
    }
};
