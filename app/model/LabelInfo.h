#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A label with a total and the organisation or alliance that it is shown with.
struct LabelInfo : public MapRecord<LabelInfo>
{
    int labelID = 0;
    QString labelName;
    int total = 0;
    int organID = 0;
    int unionID = 0;
    QString organName;
    QString logoPath;
    QString telephone;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("labelID", s.labelID);
        v("labelName", s.labelName);
        v("total", s.total);
        v("organID", s.organID);
        v("unionID", s.unionID);
        v("organName", s.organName);
        v("logoPath", s.logoPath);
        v("telephone", s.telephone);
    }
};
