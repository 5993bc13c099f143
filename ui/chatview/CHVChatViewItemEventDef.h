#pragma once

#include <QRectF>

// A clickable region of a chat-view item; its code is the notification it raises
// on a press (9 marks a tool-tip region, 7 never raises on a press).
struct CHVChatViewItemEventDef
{
    CHVChatViewItemEventDef()
        : m_rect()
    {
    }
    CHVChatViewItemEventDef(const CHVChatViewItemEventDef&) = default;
    CHVChatViewItemEventDef(CHVChatViewItemEventDef&&) = default;
    CHVChatViewItemEventDef& operator=(const CHVChatViewItemEventDef&) = default;
    CHVChatViewItemEventDef& operator=(CHVChatViewItemEventDef&&) = default;

    unsigned int m_nCode = 0;
    QRectF m_rect; // item coordinates
    bool m_bEnabled = true;
};
