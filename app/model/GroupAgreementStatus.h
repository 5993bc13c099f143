/*
 * Binds a flat status reply to map keys. Its numbers start at 0, so a 0 found later does not prove
 * that the reply held one.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of ApiService::getGroupAgreementStatus.
struct GroupAgreementStatus : public MapRecord<GroupAgreementStatus>
{
    int status = 0;
    QString msg;
    int agreement = 0;
    int id = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("status", s.status);
        v("msg", s.msg);
        v("agreement", s.agreement);
        v("id", s.id);
    }
};
