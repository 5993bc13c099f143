// The body of a generated chat line, as the chat benchmarks fill their rooms.
#pragma once

#include <QString>

#include "ChatMessage.h"

namespace bench {

// Line i's text, and by its type the attachment (5 picture, 6 PDF, 7 voice
// clip), the card (8 to 11) or the notice (12) it carries.
inline void fillGenerated(ChatMessage& m, int i, int type)
{
    m.setText(QStringLiteral("消息 %1: 刹车片和刹车盘的报价, brake pads and discs for order %1").arg(i));
    if (type == 5 || type == 6 || type == 7) {
        m.setName(QStringLiteral("attachment%1.%2").arg(i).arg(type == 5 ? "png" : type == 6 ? "pdf" : "mp3"));
        m.setExt(type == 5 ? QStringLiteral("png") : type == 6 ? QStringLiteral("pdf") : QStringLiteral("mp3"));
        m.setSize(123456);
    }
    if (type >= 8 && type <= 11) {
        m.setContentParam(QStringLiteral("linkId"), QStringLiteral("L%1").arg(i));
        m.setContentParam(QStringLiteral("linkTitle"), QStringLiteral("前刹车片 一套 (4 片)"));
        m.setContentParam(QStringLiteral("linkPrice"), QStringLiteral("268.00"));
    }
    if (type == 12)
        m.setBusinessType(QStringLiteral("noticeText"));
}

} // namespace bench
