#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

// Reads spreadsheet files into plain lists and writes one sheet to an .xlsx
// file. A path ending in "xlsx" (any case) is an .xlsx file; anything else is
// taken for the older .xls format.
class ExcelHelper
{
public:
    using Rows = QList<QList<QVariant>>;
    using Sheet = QPair<QString, Rows>;

    // The longest text one cell of the format holds.
    static constexpr int kMaxCellText = 32767;

    // What save did. ok is false when the file could not be written in full;
    // texts longer than a cell holds were written cut to kMaxCellText and
    // are listed here as (0-based row, 0-based column).
    struct SaveResult
    {
        bool ok = false;
        QString error;
        QList<QPair<int, int>> cutCells;
    };

    ExcelHelper();
    ~ExcelHelper();
    ExcelHelper(const ExcelHelper&);
    ExcelHelper& operator=(const ExcelHelper&);

    // Every reading operation is bounded (SpreadsheetLimits.h): a file that
    // asks for more, or cannot be read, appends nothing, returns false and
    // says why in error.

    // Appends every sheet of the file, in workbook order.
    static bool read(
        const QString& path, QList<QPair<QString, QList<QList<QVariant>>>>& sheets, QString* error = nullptr);

    static bool readFirstSheet(const QString& path, QList<QList<QVariant>>& rows, QString* error = nullptr);
    // Appends the first sheet's rows from the 1-based startRow on, only the
    // 0-based columns listed (all when empty), every cell as text.
    static bool readFirstSheet(const QString& path, int startRow, const QList<int>& columns,
        QList<QList<QVariant>>& rows, QString* error = nullptr);

    // Writes a new .xlsx file with one sheet; the first row is the header.
    static SaveResult save(const QString& path, const QPair<QString, QList<QList<QVariant>>>& sheet);

    // The .xls reader program (default: "xlsreader" beside the program, or
    // in its bin/ folder).
    static void setXlsReaderProgram(const QString& path);
    static QString xlsReaderProgram();

private:
    static bool readFirstXlsSheet(
        const QString& path, int startRow, const QList<int>& columns, QList<QList<QVariant>>& rows, QString* error);
    static bool readFirstXlsxSheet(
        const QString& path, int startRow, const QList<int>& columns, QList<QList<QVariant>>& rows, QString* error);
};
