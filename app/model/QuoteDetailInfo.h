#pragma once

#include "FileInfo.h"
#include "GroupInfo.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The bill, files and description of a quote.
struct QuoteDetailInfo : public MapRecord<QuoteDetailInfo>
{
    QList<GroupInfo> groupBill;
    QList<FileInfo> fileList;
    QString description;
    int timeout = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("groupBill", s.groupBill);
        v("fileList", s.fileList);
        v("description", s.description);
        v("timeout", s.timeout);
    }
};
