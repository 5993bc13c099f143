#pragma once

#include "MapFields.h"
#include "CIndustryList.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of ApiService::getCategoryList: the goods categories below a parent category.
struct CategoryBody : public MapRecord<CategoryBody>
{
    QList<CIndustryList> industryList;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("industryList", s.industryList);
    }
};
