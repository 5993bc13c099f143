#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One area.
struct AreaInfo : public MapRecord<AreaInfo>
{
    int grade = 0;
    int id = 0;
    QString language;
    QString name;
    int parentID = 0;
    QString path;
    int tradeType = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("grade", s.grade);
        v("id", s.id);
        v("language", s.language);
        v("name", s.name);
        v("parentID", s.parentID);
        v("path", s.path);
        v("tradeType", s.tradeType);
    }
};
