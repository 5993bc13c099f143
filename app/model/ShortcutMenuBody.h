#pragma once

#include "MapFields.h"
#include "ShortcutMenu.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of tks2/sys103: the shortcut menus.
struct ShortcutMenuBody : public MapRecord<ShortcutMenuBody>
{
    QList<ShortcutMenu> list;

    template <class S, class V> static void fields(S& s, V& v) { v("list", s.list); }
};
