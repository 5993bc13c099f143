#pragma once

#include "MapFields.h"
#include "GCategory.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of ApiService::getMyCategories, the goods categories of the user's organisation.
struct MyCategoryBody : public MapRecord<MyCategoryBody>
{
    QList<GCategory> gcategoryList;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("gcategoryList", s.gcategoryList);
    }
};
