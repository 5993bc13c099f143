/*
 * Describes one membership grade on offer, with its fee, its gift terms and its audit fields.
 * VipDetailBody lists these grades under "cfgList", beside the organisation's own membership.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One membership grade on offer with its fee and gift terms.
struct VipDetail : public MapRecord<VipDetail>
{
    int id = 0;
    // A number here, whereas VipInfoExt holds its grade as text, so comparing the two needs a
    // conversion.
    int grade = 0;
    QString gradeName;
    QString gradeDesc;
    // A whole number with no unit stated; a fraction cannot be held.
    int fee = 0;
    int monthDays = 0;
    int childTotal = 0;
    int childNlTotal = 0;
    int give = 0;
    int giveMode = 0;
    int giveMonths = 0;
    int createUID = 0;
    int createTime = 0;
    int updateUID = 0;
    int updateTime = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("grade", s.grade);
        v("gradeName", s.gradeName);
        v("gradeDesc", s.gradeDesc);
        v("fee", s.fee);
        v("monthDays", s.monthDays);
        v("childTotal", s.childTotal);
        v("childNlTotal", s.childNlTotal);
        v("give", s.give);
        v("giveMode", s.giveMode);
        v("giveMonths", s.giveMonths);
        v("createUID", s.createUID);
        v("createTime", s.createTime);
        v("updateUID", s.updateUID);
        v("updateTime", s.updateTime);
    }
};
