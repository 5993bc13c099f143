#pragma once

#include "MapFields.h"

#include <QString>

// Reply body of the SMS-code requests.
struct VerificationCodes : public MapRecord<VerificationCodes>
{
    QString vcode;
    QString verId;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("vcode", s.vcode);
        v("verId", s.verId);
    }
};
