#pragma once

#include "BusiGroupMemberCategorys.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One member organisation of a business group (one element, despite the plural name).
struct BusiGroupMembers : public MapRecord<BusiGroupMembers>
{
    QString organName;
    QString defendName;
    QList<BusiGroupMemberCategorys> grpMemberCategorys;
    int id = 0;
    int grpId = 0;
    int organId = 0;
    int defendCnt = 0;
    int AStatus = 0;
    int sale = 0;
    int buy = 0;
    int FStatus = 0;
    int FTime = 0;
    int FDay = 0;
    int inviteOrgId = 0;
    int inviteEmpId = 0;
    int inviteUserId = 0;
    double deposit = 0.0;
    int createTime = 0;
    int cateUpdateTime = 0;
    int agreement = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("organName", s.organName);
        v("defendName", s.defendName);
        v("grpMemberCategorys", s.grpMemberCategorys);
        v("id", s.id);
        v("grpId", s.grpId);
        v("organId", s.organId);
        v("defendCnt", s.defendCnt);
        v("AStatus", s.AStatus);
        v("sale", s.sale);
        v("buy", s.buy);
        v("FStatus", s.FStatus);
        v("FTime", s.FTime);
        v("FDay", s.FDay);
        v("inviteOrgId", s.inviteOrgId);
        v("inviteEmpId", s.inviteEmpId);
        v("inviteUserId", s.inviteUserId);
        v("deposit", s.deposit);
        v("createTime", s.createTime);
        v("cateUpdateTime", s.cateUpdateTime);
        v("agreement", s.agreement);
    }
};
