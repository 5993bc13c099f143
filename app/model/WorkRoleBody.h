/*
 * Carries two independent role flags, real bools unlike the int flags of the other records. Both
 * start false.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Two role flags.
struct WorkRoleBody : public MapRecord<WorkRoleBody>
{
    bool isSecretary = false;
    bool isObserver = false;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("isSecretary", s.isSecretary);
        v("isObserver", s.isObserver);
    }
};
