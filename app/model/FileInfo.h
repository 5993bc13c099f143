/*
 * Describes one attached file by name, path, type, size and position.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One attached file.
struct FileInfo : public MapRecord<FileInfo>
{
    QString fileSuffix;
    QString fileName;
    QString filePath;
    int sort = 0;
    // An int, so sizes above 2147483647 bytes, just under 2 GiB, do not fit.
    int fileSize = 0;
    QString fileType;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("fileSuffix", s.fileSuffix);
        v("fileName", s.fileName);
        v("filePath", s.filePath);
        v("sort", s.sort);
        v("fileSize", s.fileSize);
        v("fileType", s.fileType);
    }
};
