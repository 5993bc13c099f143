#pragma once

#include "GrpAd.h"
#include "GrpAdFiles.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of ApiService::getGroupAdDetail.
struct GrpAdDetail : public MapRecord<GrpAdDetail>
{
    GrpAd grpAd; // with the files listed inside the advertisement
    QList<GrpAdFiles> files; // the reply's top-level files, kept apart

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("grpAd", s.grpAd);
        v("files", s.files);
    }
};
