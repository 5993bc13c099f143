#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One entry of the sensitive-word list of SessionData.
struct SensitiveWord : public MapRecord<SensitiveWord>
{
    qint64 id = 0;
    QString sensitiveWord;
    QString prompt;
    int createUID = 0;
    int createTime = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("sensitiveWord", s.sensitiveWord);
        v("prompt", s.prompt);
        v("createUID", s.createUID);
        v("createTime", s.createTime);
    }
};
