#pragma once

#include <cstdio>
#include <string>

// Prints the cells of an .xls workbook read with FreeXL, one line a record,
// UTF-8, fields split by tabs:
//   S <columns> <rows> <name>   a sheet begins
//   R <cell>...                 one row, one field per column of the sheet
//   D                           the workbook is complete
// A cell field is its type and its value: "t" text, "i" whole number, "n"
// number (%.17g). Backslash, tab, line feed and carriage return inside
// texts are written \\, \t, \n and \r.
namespace XlsDecoder {

enum Result
{
    Ok = 0,
    CannotOpen = 2,
    TooLarge = 3,
    Damaged = 4,
};

Result decode(const char* path, bool firstSheetOnly, std::FILE* out, std::string& error);

} // namespace XlsDecoder
