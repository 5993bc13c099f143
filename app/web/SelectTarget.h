#pragma once

#include <QString>

// One entry picked on the member picker page.
struct SelectTarget
{
    int kind = 0; // 0 user, 1 business group, 2 chat room
    int userId = 0; // the page does not report it
    int grpId = 0; // > 0 exactly for kind 1
    QString buId; // kinds 0 and 1
    QString roomId; // kind 2
};
