/*
 * Carries the membership state of one organisation as plain values, without working out whether it
 * has run out.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The membership of one organisation: grade, end, automatic-fee mark and two counts.
struct OrganVipExt : public MapRecord<OrganVipExt>
{
    int id = 0;
    int organID = 0;
    int grade = 0;
    // Held as text, unlike the int times in other records, so it must be parsed before it is
    // compared with a time.
    QString ending;
    int autoFee = 0;
    int childTotal = 0;
    int childNlTotal = 0;
    QString gradeName;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("organID", s.organID);
        v("grade", s.grade);
        v("ending", s.ending);
        v("autoFee", s.autoFee);
        v("childTotal", s.childTotal);
        v("childNlTotal", s.childNlTotal);
        v("gradeName", s.gradeName);
    }
};
