#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One menu entry.
struct AppMenu : public MapRecord<AppMenu>
{
    int mode = 0;
    int grpId = 0;
    int grpSkip = 0;
    QString toolsAppLink;
    QString toolsPcLink;
    int id = 0;
    QString code;
    QString name;
    QString appIcon;
    QString pcIcon;
    QString appLink;
    QString pcLink;
    QString describe;
    int type = 0;
    QString bindTools;
    int createTime = 0;
    int updateTime = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("mode", s.mode);
        v("grpId", s.grpId);
        v("grpSkip", s.grpSkip);
        v("toolsAppLink", s.toolsAppLink);
        v("toolsPcLink", s.toolsPcLink);
        v("id", s.id);
        v("code", s.code);
        v("name", s.name);
        v("appIcon", s.appIcon);
        v("pcIcon", s.pcIcon);
        v("appLink", s.appLink);
        v("pcLink", s.pcLink);
        v("describe", s.describe);
        v("type", s.type);
        v("bindTools", s.bindTools);
        v("createTime", s.createTime);
        v("updateTime", s.updateTime);
    }
};
