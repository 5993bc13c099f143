#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One goods category of a member organisation.
struct BusiGroupMemberCategorys : public MapRecord<BusiGroupMemberCategorys>
{
    int categoryId = 0;
    int pId = 0;
    QString pName;
    int cId = 0;
    QString cName;
    QString typeCode;
    QString categoryName;
    int gmcId = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("categoryId", s.categoryId);
        v("pId", s.pId);
        v("pName", s.pName);
        v("cId", s.cId);
        v("cName", s.cName);
        v("typeCode", s.typeCode);
        v("categoryName", s.categoryName);
        v("gmcId", s.gmcId);
    }
};
