#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The identity of a logged-in user: organisation name, "bnsNo", XMPP address, access token, user and organisation ids.
struct LoginIdentityBody : public MapRecord<LoginIdentityBody>
{
    QString organName;
    QString bnsNo;
    QString jid;
    QString accessToken;
    int userID = 0;
    int organID = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("organName", s.organName);
        v("bnsNo", s.bnsNo);
        v("jid", s.jid);
        v("accessToken", s.accessToken);
        v("userID", s.userID);
        v("organID", s.organID);
    }
};
