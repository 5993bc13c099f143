/*
 * Combines the room, its members and a duty map in one record.
 */
#pragma once

#include "ChatMemberInfo.h"
#include "ChatRoomInfo.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of ApiService::getChatRoomDetail.
struct ChatRoomDetail : public MapRecord<ChatRoomDetail>
{
    ChatRoomInfo info;
    QList<ChatMemberInfo> list;
    // Kept as a raw map, so its keys and value types are not checked by a record type.
    QVariantMap dutyMap;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("info", s.info);
        v("list", s.list);
        v("dutyMap", s.dutyMap);
    }
};
