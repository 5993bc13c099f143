#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of ApiService::handleStoreManage, the answer to a store-management
// notice; nobody reads it.
struct StoreManage : public MapRecord<StoreManage>
{
    int organId = 0;
    int status = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("organId", s.organId);
        v("status", s.status);
    }
};
