/*
 * Pairs a title with its content; VipGradeDescBody lists these pairs under "list".
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One titled description.
struct VipGradeDesc : public MapRecord<VipGradeDesc>
{
    QString title;
    QString content;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("title", s.title);
        v("content", s.content);
    }
};
