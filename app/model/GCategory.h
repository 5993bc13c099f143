/*
 * Binds one goods category and its two stand texts to map keys.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One goods category of the organisation.
struct GCategory : public MapRecord<GCategory>
{
    QString gcategoryCode;
    QString gcategoryName;
    int id = 0;
    // Plural by name but a single text, as is standNames; nothing here splits or joins it.
    QString standCodes;
    QString standNames;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("gcategoryCode", s.gcategoryCode);
        v("gcategoryName", s.gcategoryName);
        v("id", s.id);
        v("standCodes", s.standCodes);
        v("standNames", s.standNames);
    }
};
