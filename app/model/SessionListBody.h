#pragma once

#include "MapFields.h"
#include "SessionItem.h"

#include <QList>
#include <QVariantMap>

// Reply body of ApiService::getSessionInfos; its items pair with the requested
// session keys by position.
struct SessionListBody : public MapRecord<SessionListBody>
{
    QList<SessionItem> sessionInfoList;

    template <class S, class V> static void fields(S& s, V& v) { v("sessionInfoList", s.sessionInfoList); }

    // Never sent back to the server; the map form is not implemented.
    QVariantMap toMap() const override;
};
