#pragma once

#include "MapFields.h"
#include "AnnouncementInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of ApiService::getAnnouncementDetail.
struct AnnouncementDetail : public MapRecord<AnnouncementDetail>
{
    AnnouncementInfo announcement;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("announcement", s.announcement);
    }
};
