#pragma once

#include "MapFields.h"
#include "VipGradeDesc.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of tks2/mbq007: descriptions of the membership grades.
struct VipGradeDescBody : public MapRecord<VipGradeDescBody>
{
    QList<VipGradeDesc> list;

    template <class S, class V> static void fields(S& s, V& v) { v("list", s.list); }
};
