#pragma once

#include "MapFields.h"

#include <QString>

// The display data of one session key.
struct SessionItem : public MapRecord<SessionItem>
{
    QString logo;
    QString name;
    QString abbr;
    QString sessionKey;
    QString ext;
    // The first and second comma-separated parts of ext; derived, never written.
    QString extFirst;
    QString extSecond;
    QString buid;
    // The session that the item was requested for; set by the request, not by the map forms.
    QString sessionId;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("logo", s.logo);
        v("name", s.name);
        v("abbr", s.abbr);
        v("sessionKey", s.sessionKey);
        v("ext", s.ext);
        v("buid", s.buid);
    }

    void loadMap(const QVariantMap& map) override;
};
