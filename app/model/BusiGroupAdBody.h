#pragma once

#include "BusiGroupAd.h"
#include "BusiGroupAdFiles.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of ApiService::getBusiGroupAdDetail.
struct BusiGroupAdBody : public MapRecord<BusiGroupAdBody>
{
    BusiGroupAd grpAd;
    QList<BusiGroupAdFiles> files;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("grpAd", s.grpAd);
        v("files", s.files);
    }
};
