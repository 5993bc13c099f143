#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of ApiService::requestServiceAgent and of ApiService::requestGroupServiceAgent.
struct ServiceRespBody : public MapRecord<ServiceRespBody>
{
    int userId = 0;
    QString userJId; // the agent's chat address, spelled as the server does
    QString prompt;
    int serverTime = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("userId", s.userId);
        v("userJId", s.userJId);
        v("prompt", s.prompt);
        v("serverTime", s.serverTime);
    }
};
