/*
 * Describes one photo by its paths and marks; the image data itself is not held.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One photo of an organisation.
struct OrganPhotoInfo : public MapRecord<OrganPhotoInfo>
{
    int id = 0;
    int organID = 0;
    int photoType = 0;
    QString path;
    // Independent of path: nothing here falls back from one to the other when either is empty.
    QString thumbPath;
    int isDelete = 0;
    int isCloud = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("organID", s.organID);
        v("photoType", s.photoType);
        v("path", s.path);
        v("thumbPath", s.thumbPath);
        v("isDelete", s.isDelete);
        v("isCloud", s.isCloud);
    }
};
