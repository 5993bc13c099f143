/*
 * Converts one news entry, including its attached files, between a QVariantMap and typed members.
 * Loading resets the scalar and text members to the map's values, or to zero and empty where a key
 * is missing. The attachments are instead appended, each loaded through NewsAppendix.
 */
#pragma once

#include "MapFields.h"
#include "NewsAppendix.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One news entry.
struct NewsDetail : public MapRecord<NewsDetail>
{
    int aID = 0;
    QString organAbbr;
    QString nickName;
    // Kept as an int, not a bool, so toMap writes a number. A boolean true in the map loads as 1,
    // but the text "true" is no number and loads as 0.
    int isCollect = 0;
    QString aOrganAbbr;
    int cID = 0;
    QString cName;
    QList<NewsAppendix> organActivityAppends;
    int id = 0;
    QString title;
    int organID = 0;
    QString content;
    int status = 0;
    int isOpen = 0;
    int type = 0;
    QString groups;
    int forwardID = 0;
    int forward = 0;
    int isDelete = 0;
    int sort = 0;
    // The key is spelled with a small "o" here, unlike "aOrganAbbr"; lookup is case-sensitive, so
    // each spelling must stay as it is.
    int aorganID = 0;
    int encryption = 0;
    int stime = 0;
    int etime = 0;
    int createUID = 0;
    int createTime = 0;
    int updateUID = 0;
    int updateTime = 0;
    int visibleRang = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("aID", s.aID);
        v("organAbbr", s.organAbbr);
        v("nickName", s.nickName);
        v("isCollect", s.isCollect);
        v("aOrganAbbr", s.aOrganAbbr);
        v("cID", s.cID);
        v("cName", s.cName);
        v("organActivityAppends", s.organActivityAppends);
        v("id", s.id);
        v("title", s.title);
        v("organID", s.organID);
        v("content", s.content);
        v("status", s.status);
        v("isOpen", s.isOpen);
        v("type", s.type);
        v("groups", s.groups);
        v("forwardID", s.forwardID);
        v("forward", s.forward);
        v("isDelete", s.isDelete);
        v("sort", s.sort);
        v("aorganID", s.aorganID);
        v("encryption", s.encryption);
        v("stime", s.stime);
        v("etime", s.etime);
        v("createUID", s.createUID);
        v("createTime", s.createTime);
        v("updateUID", s.updateUID);
        v("updateTime", s.updateTime);
        v("visibleRang", s.visibleRang);
    }
};
