#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One goods category of an organisation.
// Identifiers arrive as numbers and are held as their decimal text.
struct OrganCategoryInfo : public MapRecord<OrganCategoryInfo>
{
    int id = 0;
    int organID = 0;
    QString categoryID;
    QString categoryName;
    int sort = 0;
    int createUID = 0;
    int createTime = 0;
    int updateUID = 0;
    int updateTime = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("organID", s.organID);
        v("categoryID", MapFields::intText(s.categoryID));
        v("categoryName", s.categoryName);
        v("sort", s.sort);
        v("createUID", s.createUID);
        v("createTime", s.createTime);
        v("updateUID", s.updateUID);
        v("updateTime", s.updateTime);
    }
};
