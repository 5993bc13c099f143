/*
 * Binds the two numbers of a join reply to map keys.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of ApiService::applyJoinChatRoom.
struct JoinChatBody : public MapRecord<JoinChatBody>
{
    int exist = 0;
    int applay = 0; // the server's spelling

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("exist", s.exist);
        // The key has to keep this spelling to match the reply.
        v("applay", s.applay);
    }
};
