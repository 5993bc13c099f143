#pragma once

// Bounds on what reading one spreadsheet may cost, whatever the file claims.
namespace SpreadsheetLimits {

// Cells in one sheet's used range (rows × columns) handed to the caller.
constexpr long long kMaxCells = 2000000;
// Bytes one part of an .xlsx package may unpack to.
constexpr long long kMaxPartBytes = 256LL * 1024 * 1024;
// Texts in an .xlsx workbook's shared-string table.
constexpr long long kMaxSharedStrings = 4000000;
// Characters of text one read hands the caller over all its cells: one long
// shared text referenced by many cells is a copy per cell in every answer
// made of the cells.
constexpr long long kMaxTextChars = 32LL * 1024 * 1024;
// Bytes the .xls reader program may print for one workbook.
constexpr long long kMaxXlsOutputBytes = 512LL * 1024 * 1024;

} // namespace SpreadsheetLimits
