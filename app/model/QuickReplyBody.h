#pragma once

#include "MapFields.h"
#include "QuickReply.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of ApiService::getQuickReplies.
struct QuickReplyBody : public MapRecord<QuickReplyBody>
{
    QList<QuickReply> list;

    template <class S, class V> static void fields(S& s, V& v) { v("list", s.list); }
};
