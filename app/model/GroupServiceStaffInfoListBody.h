/*
 * Binds a list of staff records under the general key list; the element type, not the key, tells
 * such replies apart.
 */
#pragma once

#include "GroupServiceStaffInfo.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of ApiService::getGroupServiceStaff.
struct GroupServiceStaffInfoListBody : public MapRecord<GroupServiceStaffInfoListBody>
{
    QList<GroupServiceStaffInfo> list;

    template <class S, class V> static void fields(S& s, V& v) { v("list", s.list); }
};
