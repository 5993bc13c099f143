#pragma once

#include "MapFields.h"
#include "QuickReplyFrequency.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The parameter map of ApiService::uploadQuickReplyFrequency, which sends the body's toMap().
struct QuickReplyFrequencyBody : public MapRecord<QuickReplyFrequencyBody>
{
    QList<QuickReplyFrequency> replyList;

    template <class S, class V> static void fields(S& s, V& v) { v("replyList", s.replyList); }
};
