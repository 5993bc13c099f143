/*
 * Binds the advertisements as a list in which an entry brings its own files through GrpAd::fields.
 */
#pragma once

#include "GrpAd.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of ApiService::getGroupAds.
struct GrpAdBody : public MapRecord<GrpAdBody>
{
    QList<GrpAd> grpAdList;

    template <class S, class V> static void fields(S& s, V& v) { v("grpAdList", s.grpAdList); }
};
