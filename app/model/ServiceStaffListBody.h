#pragma once

#include "MapFields.h"
#include "ServiceStaffInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of ApiService::getServiceStaff.
struct ServiceStaffListBody : public MapRecord<ServiceStaffListBody>
{
    QList<ServiceStaffInfo> list;

    template <class S, class V> static void fields(S& s, V& v) { v("list", s.list); }
};
