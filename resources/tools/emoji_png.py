#!/usr/bin/env python3
"""Copies the colour bitmap of one emoji out of a CBDT font as a PNG file.

Usage: emoji_png.py FONT.ttf CODEPOINT OUT.png   (CODEPOINT in hex, e.g. 1f605)
Noto Color Emoji stores each glyph as an embedded PNG; it is written unchanged
and the renderer scales it.
"""
import sys

from fontTools.ttLib import TTFont


def main(font_path, codepoint, out_path):
    font = TTFont(font_path, lazy=True)
    glyph = font.getBestCmap().get(int(codepoint, 16))
    if glyph is None:
        sys.exit("emoji_png: U+%s is not in %s" % (codepoint, font_path))
    for strike in font["CBDT"].strikeData:
        bitmap = strike.get(glyph)
        if bitmap is not None:
            bitmap.decompile()
            with open(out_path, "wb") as f:
                f.write(bitmap.imageData)
            return
    sys.exit("emoji_png: no bitmap for U+%s" % codepoint)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
