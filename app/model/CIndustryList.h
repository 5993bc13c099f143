/*
 * Describes one goods category as a flat record; the tree exists through parentID, since a node
 * holds no list of its children.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One node of the goods-category tree.
struct CIndustryList : public MapRecord<CIndustryList>
{
    // A stored number that nothing here recomputes, so code that adds or drops child nodes must
    // not expect it to follow.
    int childCnt = 0;
    QString code;
    int id = 0;
    int isEnd = 0;
    int isShow = 0;
    int level = 0;
    QString name;
    int parentID = 0;
    QString pinYin;
    int sortOrder = 0;
    int type = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("childCnt", s.childCnt);
        v("code", s.code);
        v("id", s.id);
        v("isEnd", s.isEnd);
        v("isShow", s.isShow);
        v("level", s.level);
        v("name", s.name);
        v("parentID", s.parentID);
        v("pinYin", s.pinYin);
        v("sortOrder", s.sortOrder);
        v("type", s.type);
    }
};
