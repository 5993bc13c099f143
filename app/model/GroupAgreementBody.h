/*
 * Binds one nested agreement under the singular key grpAgreement, where GroupAgreementsBody uses
 * the plural for its list.
 */
#pragma once

#include "GroupAgreement.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of ApiService::getGroupAgreement.
struct GroupAgreementBody : public MapRecord<GroupAgreementBody>
{
    GroupAgreement grpAgreement;

    template <class S, class V> static void fields(S& s, V& v) { v("grpAgreement", s.grpAgreement); }
};
