/*
 * Describes one alliance, from its names and contact data to its state and audit fields, and binds
 * them to map keys in one list. The record stands alone in UnionDetailBody and as a list element
 * in UnionsBody and in UnionMember.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One alliance.
struct UnionInfo : public MapRecord<UnionInfo>
{
    QString unionOrganName;
    // The Str texts stand beside the numbers unionType, unionStatus and status. Nothing here
    // derives one from the other, so code that changes a number must also set its text.
    QString unionTypeStr;
    QString unionStatusStr;
    QString statusStr;
    QString secretaryNickName;
    // Separate from unionType below: the two have their own keys, "type" and "unionType", and may
    // differ.
    int type = 0;
    int id = 0;
    int unionType = 0;
    QString unionCode;
    QString unionName;
    QString telephone;
    QString logoPath;
    int unionOrganID = 0;
    int unionUserID = 0;
    int secretaryUserID = 0;
    int unionStatus = 0;
    int status = 0;
    // The is... members are ints, not bools, so a number is held as it is instead of being reduced
    // to true or false.
    int isDelete = 0;
    int createUID = 0;
    int createOID = 0;
    int createTime = 0;
    int updateUID = 0;
    int updateTime = 0;
    QString introduction;
    QString unionPicture;
    int isUnityPayment = 0;
    QString pinYin;
    int isHide = 0;
    int isUnityBill = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("unionOrganName", s.unionOrganName);
        v("unionTypeStr", s.unionTypeStr);
        v("unionStatusStr", s.unionStatusStr);
        v("statusStr", s.statusStr);
        v("secretaryNickName", s.secretaryNickName);
        v("type", s.type);
        v("id", s.id);
        v("unionType", s.unionType);
        v("unionCode", s.unionCode);
        v("unionName", s.unionName);
        v("telephone", s.telephone);
        v("logoPath", s.logoPath);
        v("unionOrganID", s.unionOrganID);
        v("unionUserID", s.unionUserID);
        v("secretaryUserID", s.secretaryUserID);
        v("unionStatus", s.unionStatus);
        v("status", s.status);
        v("isDelete", s.isDelete);
        v("createUID", s.createUID);
        v("createOID", s.createOID);
        v("createTime", s.createTime);
        v("updateUID", s.updateUID);
        v("updateTime", s.updateTime);
        v("introduction", s.introduction);
        v("unionPicture", s.unionPicture);
        v("isUnityPayment", s.isUnityPayment);
        v("pinYin", s.pinYin);
        v("isHide", s.isHide);
        v("isUnityBill", s.isUnityBill);
    }
};
