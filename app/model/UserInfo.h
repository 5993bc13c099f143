/*
 * Describes a user account in one flat record: identity, contact data, organisation and state. The
 * single list in fields binds the members to their keys, so a new member needs a line there as
 * well, or it stays at its default and never reaches the map.
 */
#pragma once

#include "MapFields.h"

#include <QString>

// A user account.
struct UserInfo : public MapRecord<UserInfo>
{
    int id = 0;
    QString userName;
    QString passWord;
    QString bindPhone;
    int organID = 0;
    QString avatar;
    int isMain = 0;
    int status = 0;
    int isDelete = 0;
    QString staffName;
    // Kept as text and not parsed here, so code that needs a date must convert it and handle an
    // empty string.
    QString birthday;
    int gender = 0;
    QString remarks;
    QString qq;
    QString email;
    QString weChat;
    QString bnsNo;
    QString jid;
    QString organName;
    QString telephone;
    QString nickName;
    QString buID;
    // An int, as are isMain and isDelete: the number is kept as it stands.
    int isStaticNode = 0;
    QString invitationCode;
    int workStatus = 0;
    QString invitationInfo;
    int simple = 0;
    QString pinYin;
    int loginTime = 0;
    int pcOnline = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        // Keys are case-sensitive strings: "passWord" and "weChat" keep their inner capitals.
        v("id", s.id);
        v("userName", s.userName);
        v("passWord", s.passWord);
        v("bindPhone", s.bindPhone);
        v("organID", s.organID);
        v("avatar", s.avatar);
        v("isMain", s.isMain);
        v("status", s.status);
        v("isDelete", s.isDelete);
        v("staffName", s.staffName);
        v("birthday", s.birthday);
        v("gender", s.gender);
        v("remarks", s.remarks);
        v("qq", s.qq);
        v("email", s.email);
        v("weChat", s.weChat);
        v("bnsNo", s.bnsNo);
        v("jid", s.jid);
        v("organName", s.organName);
        v("telephone", s.telephone);
        v("nickName", s.nickName);
        v("buID", s.buID);
        v("isStaticNode", s.isStaticNode);
        v("invitationCode", s.invitationCode);
        v("workStatus", s.workStatus);
        v("invitationInfo", s.invitationInfo);
        v("simple", s.simple);
        v("pinYin", s.pinYin);
        v("loginTime", s.loginTime);
        v("pcOnline", s.pcOnline);
    }
};
