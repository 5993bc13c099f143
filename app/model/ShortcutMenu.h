#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One shortcut menu.
struct ShortcutMenu : public MapRecord<ShortcutMenu>
{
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
    uint createTime = 0;
    uint updateTime = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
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
