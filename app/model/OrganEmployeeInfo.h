/*
 * Holds one employee as a flat set of numbers and texts, and ties each member to a map key through
 * a single list of pairs. That list is the whole contract with the map: a member left out of it
 * would be neither read nor written. The record carries values and takes no decision on the marks
 * it holds.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The employee record of a user inside an organisation.
struct OrganEmployeeInfo : public MapRecord<OrganEmployeeInfo>
{
    QString bindPhone;
    int relation = 0;
    QString positionName;
    QString userName;
    QString nickName;
    QString staffName;
    QString avatar;
    QString buID;
    int workStatus = 0;
    int id = 0;
    int organID = 0;
    int userID = 0;
    QString department;
    QString position;
    QString employeeCode;
    int onlySeeEmployee = 0;
    int isHide = 0;
    // A plain int that this type does not act on, so a list of these records can hold entries
    // where it is not 0.
    int isDelete = 0;
    int createUID = 0;
    int createTime = 0;
    int updateUID = 0;
    int updateTime = 0;
    int isMain = 0;
    QString telephone;
    QString remarks;
    int isZpay = 0;
    int isGoods = 0;
    int status = 0;
    int bindStatus = 0;
    int supervisor = 0;

    // S and V are both deduced, so the same list can take a const record or a mutable one.
    template <class S, class V> static void fields(S& s, V& v)
    {
        v("bindPhone", s.bindPhone);
        v("relation", s.relation);
        v("positionName", s.positionName);
        v("userName", s.userName);
        v("nickName", s.nickName);
        v("staffName", s.staffName);
        v("avatar", s.avatar);
        v("buID", s.buID);
        v("workStatus", s.workStatus);
        v("id", s.id);
        v("organID", s.organID);
        v("userID", s.userID);
        v("department", s.department);
        v("position", s.position);
        v("employeeCode", s.employeeCode);
        v("onlySeeEmployee", s.onlySeeEmployee);
        v("isHide", s.isHide);
        v("isDelete", s.isDelete);
        v("createUID", s.createUID);
        v("createTime", s.createTime);
        v("updateUID", s.updateUID);
        v("updateTime", s.updateTime);
        v("isMain", s.isMain);
        v("telephone", s.telephone);
        v("remarks", s.remarks);
        v("isZpay", s.isZpay);
        v("isGoods", s.isGoods);
        v("status", s.status);
        v("bindStatus", s.bindStatus);
        v("supervisor", s.supervisor);
    }
};
