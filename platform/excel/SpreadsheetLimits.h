#pragma once

// Bounds on what reading one spreadsheet may cost, whatever the file claims.
namespace SpreadsheetLimits {

// Cells in one sheet's used range (rows × columns) handed to the caller.
constexpr long long kMaxCells = 2000000;
// Bytes one part of an .xlsx package may unpack to.
constexpr long long kMaxPartBytes = 256LL * 1024 * 1024;
// Texts in an .xlsx workbook's shared-string table.
constexpr long long kMaxSharedStrings = 4000000;
// Bytes the .xls reader program may print for one workbook.
constexpr long long kMaxXlsOutputBytes = 512LL * 1024 * 1024;

} // namespace SpreadsheetLimits
