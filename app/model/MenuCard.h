#pragma once

#include "MapFields.h"

#include <QString>

// The menu entry that menu records share under their own names (an
// application menu entry, a shortcut menu).
template <class R> struct MenuCard : public MapRecord<R>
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
    }
};
