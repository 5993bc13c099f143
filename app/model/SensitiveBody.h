#pragma once

#include "MapFields.h"
#include "SensitiveWord.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A list of sensitive words.
struct SensitiveBody : public MapRecord<SensitiveBody>
{
    QList<SensitiveWord> words;

    template <class S, class V> static void fields(S& s, V& v) { v("words", s.words); }
};
