#pragma once

#include "CollectOrganInfo.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of tks2/orgcoll002: the organisations the users collected.
struct CollectOrganBody : public MapRecord<CollectOrganBody>
{
    QList<CollectOrganInfo> organCollectList;

    template <class S, class V> static void fields(S& s, V& v) { v("organCollectList", s.organCollectList); }
};
