#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One attached file.
struct BusiGroupAdFiles : public MapRecord<BusiGroupAdFiles>
{
    int id = 0;
    int adId = 0;
    QString fileName;
    QString fileUrl;
    double fileSize = 0.0; // a number with a fraction here, an int in GrpAdFiles
    QString fileType;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("adId", s.adId);
        v("fileName", s.fileName);
        v("fileUrl", s.fileUrl);
        v("fileSize", s.fileSize);
        v("fileType", s.fileType);
    }
};
