/*
 * Gathers a group's profile, observers, seller mode and settings into one record, each part being
 * a record type with its own key.
 */
#pragma once

#include "BusinessGroupInfo.h"
#include "BusinessGroupObservers.h"
#include "BusinessGroupSellerMode.h"
#include "BusinessGroupSetting.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of ApiService::getBusinessGroupDetail.
struct BusinessGroupDetailBody : public MapRecord<BusinessGroupDetailBody>
{
    BusinessGroupInfo grpInfo;
    QList<BusinessGroupObservers> observers;
    // This part and grpSetting each carry a grpId beside the id in grpInfo; nothing here checks
    // that they agree.
    BusinessGroupSellerMode grpSellerMode;
    BusinessGroupSetting grpSetting;
    int showRec = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("grpInfo", s.grpInfo);
        v("observers", s.observers);
        v("grpSellerMode", s.grpSellerMode);
        v("grpSetting", s.grpSetting);
        v("showRec", s.showRec);
    }
};
