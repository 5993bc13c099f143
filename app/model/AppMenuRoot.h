#pragma once

#include "MapFields.h"
#include "AppMenu.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The menu tree of the desktop window.
struct AppMenuRoot : public MapRecord<AppMenuRoot>
{
    QList<AppMenu> appBottom;
    QList<AppMenu> pcLeft;
    QList<AppMenu> tops;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("appBottom", s.appBottom);
        v("pcLeft", s.pcLeft);
        v("tops", s.tops);
    }
};
