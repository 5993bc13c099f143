#pragma once

#include "MenuCard.h"

// One menu entry.
struct AppMenu : public MenuCard<AppMenu>
{
    int mode = 0;
    int grpId = 0;
    int grpSkip = 0;
    QString toolsAppLink;
    QString toolsPcLink;
    int createTime = 0;
    int updateTime = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("mode", s.mode);
        v("grpId", s.grpId);
        v("grpSkip", s.grpSkip);
        v("toolsAppLink", s.toolsAppLink);
        v("toolsPcLink", s.toolsPcLink);
        MenuCard::fields(s, v);
        v("createTime", s.createTime);
        v("updateTime", s.updateTime);
    }
};
