/*
 * Binds one conversation partner to map keys. All values are held as text, including ts and
 * join_date, so code that compares or sorts them as numbers or dates must convert them first.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One conversation partner of an account in the message archive.
struct ImBuddy : public MapRecord<ImBuddy>
{
    // The keys mix camel case and underscores; a QVariantMap matches its keys exactly, so copy
    // them as they stand.
    QString imBuddyType;
    QString owner_id;
    QString buddy_id;
    QString guid;
    QString room_jid;
    QString bjid;
    QString bname;
    QString msg;
    QString ts;
    QString photo_type;
    QString photo_aliyunkey;
    QString join_date;
    QString photo_path;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("imBuddyType", s.imBuddyType);
        v("owner_id", s.owner_id);
        v("buddy_id", s.buddy_id);
        v("guid", s.guid);
        v("room_jid", s.room_jid);
        v("bjid", s.bjid);
        v("bname", s.bname);
        v("msg", s.msg);
        v("ts", s.ts);
        v("photo_type", s.photo_type);
        v("photo_aliyunkey", s.photo_aliyunkey);
        v("join_date", s.join_date);
        v("photo_path", s.photo_path);
    }
};
