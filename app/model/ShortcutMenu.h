#pragma once

#include "MenuCard.h"

// One shortcut menu.
struct ShortcutMenu : public MenuCard<ShortcutMenu>
{
    uint createTime = 0;
    uint updateTime = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        MenuCard::fields(s, v);
        v("createTime", s.createTime);
        v("updateTime", s.updateTime);
    }
};
