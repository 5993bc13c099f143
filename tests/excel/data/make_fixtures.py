#!/usr/bin/python3
# Makes the spreadsheet fixtures that the tests read: an .xlsx written by
# openpyxl and an .xls written by xlwt (Debian: python3-openpyxl, python3-xlwt).
# The files are checked in; run this again only to change them.
import datetime
import os

import openpyxl
import xlwt

here = os.path.dirname(os.path.abspath(__file__))

# .xlsx: shared strings, numbers, a boolean, a gap, an empty sheet and a sheet
# whose used range starts away from A1.
book = openpyxl.Workbook()
parts = book.active
parts.title = "配件"
parts.append(["编号", "名称", "数量", "单价", "在库"])
parts.append(["A-001", "刹车片", 4, 125.5, True])
parts.append(["A-002", "机油滤芯", 12, 38, False])
parts.append(["A-003", None, 0, 0.1, None])
book.create_sheet("空表")
offset = book.create_sheet("Offset")
offset["C3"] = "x"
offset["D5"] = 7
book.save(os.path.join(here, "other-tool.xlsx"))

# .xls: texts, numbers, a blank and a date; an empty second sheet.
xls = xlwt.Workbook(encoding="utf-8")
sheet = xls.add_sheet("配件")
rows = [
    ["编号", "名称", "数量", "单价"],
    ["A-001", "刹车片", 4, 125.5],
    ["A-002", "机油滤芯", 12, 0.1],
    ["A-003", None, 1234567, -2.25],
]
for r, row in enumerate(rows):
    for c, value in enumerate(row):
        if value is not None:
            sheet.write(r, c, value)
date_style = xlwt.easyxf(num_format_str="YYYY-MM-DD")
sheet.write(4, 0, "日期")
sheet.write(4, 1, datetime.date(2023, 5, 17), date_style)
xls.add_sheet("Empty")
xls.save(os.path.join(here, "parts.xls"))
