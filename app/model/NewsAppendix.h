/*
 * Converts the description of one attached file to and from a map; the file's content is not part
 * of it.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One file attached to a news entry.
struct NewsAppendix : public MapRecord<NewsAppendix>
{
    int id = 0;
    int aid = 0;
    QString fileName;
    QString fileUrl;
    // A double takes sizes beyond the int limit of 2147483647 and still holds whole numbers
    // exactly up to 9007199254740992.
    double fileSize = 0.0;
    QString fileType;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("aid", s.aid);
        v("fileName", s.fileName);
        v("fileUrl", s.fileUrl);
        v("fileSize", s.fileSize);
        v("fileType", s.fileType);
    }
};
