/*
 * Binds one category as a flat record: its place in the hierarchy is carried by parentID and
 * level, with no nested list of children, so a tree has to be put together from several records.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One goods category.
struct GCategoryInfo : public MapRecord<GCategoryInfo>
{
    QString code;
    int id = 0;
    int isShow = 0;
    int level = 0;
    QString name;
    int parentID = 0;
    QString pinYin;
    int sortOrder = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("code", s.code);
        v("id", s.id);
        v("isShow", s.isShow);
        v("level", s.level);
        v("name", s.name);
        v("parentID", s.parentID);
        v("pinYin", s.pinYin);
        v("sortOrder", s.sortOrder);
    }
};
