/*
 * Describes one picture by its path and texts, without the image data.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One picture.
struct PicInfo : public MapRecord<PicInfo>
{
    QString caption;
    int picId = 0;
    QString picName;
    // Separate from picId; this type does not order pictures by it or require it to be unique.
    int picNo = 0;
    QString picPath;
    QString title;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("caption", s.caption);
        v("picId", s.picId);
        v("picName", s.picName);
        v("picNo", s.picNo);
        v("picPath", s.picPath);
        v("title", s.title);
    }
};
