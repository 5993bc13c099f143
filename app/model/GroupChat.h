/*
 * Binds the created room as a nested record under info, so its values sit one level down.
 */
#pragma once

#include "GroupChatInfo.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of ApiService::createChatRoom.
struct GroupChat : public MapRecord<GroupChat>
{
    GroupChatInfo info;

    template <class S, class V> static void fields(S& s, V& v) { v("info", s.info); }
};
