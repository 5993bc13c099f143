#!/usr/bin/env python3
"""Writes the seeds of corpus/xlsxreader that keep the .xlsx reader's own
rules: one small workbook per rule, which the replay refuses only while that
rule holds (see the notes in CMakeLists.txt).

    python3 fuzz/make_xlsx_seeds.py   # from the top of the work tree
"""
import os
import zipfile

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "xlsxreader")
RELS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def workbook(sheet, strings=None):
    """A package of one sheet (the <sheetData> children given) and, when
    strings is given, a shared-string table of those bytes."""
    rels = ('<Relationships><Relationship Id="r1" Type="%s/worksheet" Target="sheet.xml"/>' % RELS)
    if strings is not None:
        rels += '<Relationship Id="r2" Type="%s/sharedStrings" Target="strings.xml"/>' % RELS
    rels += "</Relationships>"
    parts = {
        "_rels/.rels": '<Relationships><Relationship Id="r1" Type="%s/officeDocument" '
                       'Target="xl/workbook.xml"/></Relationships>' % RELS,
        "xl/workbook.xml": '<workbook xmlns:r="%s"><sheets><sheet name="s" r:id="r1"/></sheets></workbook>' % RELS,
        "xl/_rels/workbook.xml.rels": rels,
        "xl/sheet.xml": "<worksheet><sheetData>%s</sheetData></worksheet>" % sheet,
    }
    if strings is not None:
        parts["xl/strings.xml"] = strings
    return parts


def write(name, parts):
    with zipfile.ZipFile(os.path.join(OUT, name), "w") as z:
        for part, text in parts.items():
            info = zipfile.ZipInfo(part, date_time=(1980, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, text.encode() if isinstance(text, str) else text, compresslevel=9)


def seeds():
    long_text = "x" * 32768
    return {
        # Row and column bounds of the format.
        "row-beyond.xlsx": workbook('<row r="1048577"><c/></row>'),
        # A row without its number after the last row.
        "row-after-last.xlsx": workbook('<row r="1048576"/><row><c/></row>'),
        "cell-row-beyond.xlsx": workbook('<row><c r="A1048577"/></row>'),
        "cell-row-zero.xlsx": workbook('<row><c r="A0"/></row>'),
        "cell-no-column.xlsx": workbook('<row><c r="12"/></row>'),
        # Seven letters take a 32-bit column number past its end, below zero.
        "cell-column-overflow.xlsx": workbook('<row><c r="ZZZZZZZ1"/></row>'),
        "column-beyond.xlsx": workbook('<row><c r="XFD1"/><c/></row>'),
        # One shared text of 32768 characters in 1025 cells: more text than
        # a read hands out.
        "text-limit.xlsx": workbook("<row>%s</row>" % ('<c t="s"><v>0</v></c>' * 1025),
                                    "<sst><si><t>%s</t></si></sst>" % long_text),
        # Two cells whose used range spans 2000002 cells.
        "range-limit.xlsx": workbook('<row><c r="A1"/><c r="B1000001"/></row>'),
        # One shared text more than the table holds.
        "shared-string-limit.xlsx": workbook("", "<sst>%s</sst>" % ("<si/>" * 4000001)),
    }


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, parts in seeds().items():
        write(name, parts)


if __name__ == "__main__":
    main()
