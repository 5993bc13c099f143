#pragma once

#include <QtGlobal>

// Characters that make a text read otherwise than it is stored, one list for
// every place that shows or accepts a name of someone else's choosing:
// controls (C0, DEL, C1), format characters (the bidirectional controls,
// zero-width spaces and joiners, the soft hyphen, tags), the line and
// paragraph separators, lone surrogates, and the marks and fillers that draw
// nothing (the combining grapheme joiner, the variation selectors, the
// Mongolian ones, the Khmer inherent vowels, the Hangul fillers, the blank
// braille pattern). "李\u034f娜" reads as "李娜", "app\u3164" as "app".
class HiddenCharacters
{
public:
    static bool isHidden(uint ucs4);
};
