/*
 * Describes one order by its parties, its grades and its fee, and maps each value under its own
 * name. It neither checks nor changes the state of the order.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A pay-on-behalf order, the record that the pay-on-behalf card CPayrollWnd shows.
struct PaymentInfo : public MapRecord<PaymentInfo>
{
    int id = 0;
    int type = 0;
    int grade = 0;
    int newGrade = 0;
    int months = 0;
    int userID = 0;
    int organID = 0;
    int rUserID = 0;
    int rOrganID = 0;
    QString orderSN;
    // A whole number with no unit given here, so fractions cannot be held.
    int fee = 0;
    QString describe;
    int status = 0;
    int createTime = 0;
    // Not compared with createTime or a clock here; a lapsed order keeps whatever status it has.
    int invalidTime = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("type", s.type);
        v("grade", s.grade);
        v("newGrade", s.newGrade);
        v("months", s.months);
        v("userID", s.userID);
        v("organID", s.organID);
        v("rUserID", s.rUserID);
        v("rOrganID", s.rOrganID);
        v("orderSN", s.orderSN);
        v("fee", s.fee);
        v("describe", s.describe);
        v("status", s.status);
        v("createTime", s.createTime);
        v("invalidTime", s.invalidTime);
    }
};
