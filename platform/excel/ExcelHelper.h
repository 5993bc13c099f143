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

    ExcelHelper();
    ~ExcelHelper();
    ExcelHelper(const ExcelHelper&);
    ExcelHelper& operator=(const ExcelHelper&);

    // Appends every sheet of the file, in workbook order.
    static void read(const QString& path, QList<QPair<QString, QList<QList<QVariant>>>>& sheets);

    static void readFirstSheet(const QString& path, QList<QList<QVariant>>& rows);
    // Appends the first sheet's rows from the 1-based startRow on, only the
    // 0-based columns listed (all when empty), every cell as text.
    static void readFirstSheet(
        const QString& path, int startRow, const QList<int>& columns, QList<QList<QVariant>>& rows);

    // Writes a new .xlsx file with one sheet; the first row is the header.
    static void save(const QString& path, const QPair<QString, QList<QList<QVariant>>>& sheet);

private:
    static void readFirstXlsSheet(
        const QString& path, int startRow, const QList<int>& columns, QList<QList<QVariant>>& rows);
    static void readFirstXlsxSheet(
        const QString& path, int startRow, const QList<int>& columns, QList<QList<QVariant>>& rows);
};
