/*
 * Wraps a list of full OrganInfo records under "organs"; an empty list stands for no
 * organisations.
 */
#pragma once

#include "MapFields.h"
#include "OrganInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A list of organisations.
struct OrganInfoListBody : public MapRecord<OrganInfoListBody>
{
    QList<OrganInfo> organs;

    template <class S, class V> static void fields(S& s, V& v) { v("organs", s.organs); }
};
