#pragma once

#include "MapFields.h"
#include "NormalMsg.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of bnso/msg005: archived one-to-one messages.
struct NormalMsgBody : public MapRecord<NormalMsgBody>
{
    QList<NormalMsg> normsgs;

    template <class S, class V> static void fields(S& s, V& v) { v("normsgs", s.normsgs); }
};
