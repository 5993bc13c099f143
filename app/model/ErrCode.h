#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A spreadsheet row concerned by a save error.
struct ErrCode : public MapRecord<ErrCode>
{
    qint64 excelid = 0;
    QString goodSysCode;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("excelid", s.excelid);
        v("goodSysCode", s.goodSysCode);
    }
};
