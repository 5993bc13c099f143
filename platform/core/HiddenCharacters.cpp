/*
 * Decides from a code point's Unicode category first, then from a list of single values and
 * ranges.
 */
#include "HiddenCharacters.h"

#include <QChar>

bool HiddenCharacters::isHidden(uint u)
{
    switch (QChar::category(u)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        break;
    }
    // Needed because categories miss these: U+3164, for example, counts as a letter though it
    // draws nothing.
    return u == 0x034F || u == 0x115F || u == 0x1160 || u == 0x3164 || u == 0xFFA0 || (u >= 0xE0000 && u <= 0xE007F)
        || (u >= 0xFE00 && u <= 0xFE0F) || (u >= 0xE0100 && u <= 0xE01EF) || (u >= 0x180B && u <= 0x180F)
        || u == 0x17B4 || u == 0x17B5 || u == 0x2800;
}
