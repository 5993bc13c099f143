/*
 * Collects the values of an employee account for sending. Members go to the visitor as they are,
 * apart from passWord, which is wrapped.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The parameters of an employee account.
struct EmployeeParam : public MapRecord<EmployeeParam>
{
    // Starts at 0, so a new record does not name an existing employee until this is set.
    int employeeID = 0;
    QString bindPhone;
    QString department;
    QString position;
    QString employeeCode;
    int onlySeeEmployee = 0;
    int isHide = 0;
    int isZpay = 0;
    int status = 0;
    int workStatus = 0;
    QString telephone;
    QString remarks;
    QString nickName;
    QString staffName;
    QString userName;
    QString passWord; // sent only when set, so an update keeps the old one

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("employeeID", s.employeeID);
        v("bindPhone", s.bindPhone);
        v("department", s.department);
        v("position", s.position);
        v("employeeCode", s.employeeCode);
        v("onlySeeEmployee", s.onlySeeEmployee);
        v("isHide", s.isHide);
        v("isZpay", s.isZpay);
        v("status", s.status);
        v("workStatus", s.workStatus);
        v("telephone", s.telephone);
        v("remarks", s.remarks);
        v("nickName", s.nickName);
        v("staffName", s.staffName);
        v("userName", s.userName);
        // The wrapper covers this key alone. Other empty texts and zeros are passed on plainly, so
        // fill the record with the current values before an update.
        v("passWord", MapFields::omitEmpty(s.passWord));
    }
};
