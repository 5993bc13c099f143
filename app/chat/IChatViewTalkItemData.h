#pragma once

#include "IChatViewItemData.h"

#include <QString>

// What every talk bubble knows about its message besides the message itself.
class IChatViewTalkItemData : public IChatViewItemData
{
public:
    IChatViewTalkItemData(bool self, bool title, const QString& time)
        : isSelf(self)
        , showTitle(title)
        , timeText(time)
    {
    }
    ~IChatViewTalkItemData() override = default;

    bool isSelf = false;
    bool showTitle = true;
    QString timeText;
};
