#pragma once

#include "MenuEntry.h"

// One shortcut menu.
struct ShortcutMenu : public MenuEntry<ShortcutMenu>
{
    uint createTime = 0;
    uint updateTime = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        entryFields(s, v);
        v("createTime", s.createTime);
        v("updateTime", s.updateTime);
    }
};
