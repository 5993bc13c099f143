/*
 * Wraps PicInfo records in a single list, which fields hands to the visitor under the key
 * hvdFrontPicList.
 */
#pragma once

#include "MapFields.h"
#include "PicInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A list of front pictures.
struct CShopFrontPicBody : public MapRecord<CShopFrontPicBody>
{
    QList<PicInfo> hvdFrontPicList;

    template <class S, class V> static void fields(S& s, V& v) { v("hvdFrontPicList", s.hvdFrontPicList); }
};
