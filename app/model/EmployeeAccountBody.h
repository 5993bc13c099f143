#pragma once

#include "MapFields.h"
#include "OrganEmployeeInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One employee and whether the account has a password.
struct EmployeeAccountBody : public MapRecord<EmployeeAccountBody>
{
    OrganEmployeeInfo organEmployee;
    int isSetPwd = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("organEmployee", s.organEmployee);
        v("isSetPwd", s.isSetPwd);
    }
};
