#pragma once

#include "MapFields.h"
#include "ServiceSession.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of ApiService::getServiceSessions.
struct ServiceSessionListBody : public MapRecord<ServiceSessionListBody>
{
    QList<ServiceSession> list;

    template <class S, class V> static void fields(S& s, V& v) { v("list", s.list); }
};
