#pragma once

#include "MapFields.h"
#include "AnnouncementInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of ApiService::getAnnouncements.
struct AnnouncementBody : public MapRecord<AnnouncementBody>
{
    QList<AnnouncementInfo> announcements;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("announcements", s.announcements);
    }
};
