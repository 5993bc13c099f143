/*
 * Binds a list of agreements under the plural key grpAgreements; an untouched record holds an
 * empty list.
 */
#pragma once

#include "GroupAgreement.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of ApiService::getGroupAgreements.
struct GroupAgreementsBody : public MapRecord<GroupAgreementsBody>
{
    QList<GroupAgreement> grpAgreements;

    template <class S, class V> static void fields(S& s, V& v) { v("grpAgreements", s.grpAgreements); }
};
