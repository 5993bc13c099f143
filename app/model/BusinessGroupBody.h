/*
 * Wraps the business group profiles in a single list, which fields hands to the visitor under the
 * key grpInfos.
 */
#pragma once

#include "BusinessGroupInfo.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of ApiService::getMyBusinessGroups.
struct BusinessGroupBody : public MapRecord<BusinessGroupBody>
{
    QList<BusinessGroupInfo> grpInfos;

    template <class S, class V> static void fields(S& s, V& v) { v("grpInfos", s.grpInfos); }
};
