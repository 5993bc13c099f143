/*
 * Reads workbooks into lists of named grids and writes one grid out as an xlsx file through
 * libxlsxwriter. The path's ending picks the reader: XlsxReader for xlsx, and for the rest
 * XlsReader, which is given the path of a helper program. Grids are built in local variables,
 * measured against SpreadsheetLimits and appended to the caller's list at the end, so a failed
 * read leaves that list as it was. Saving goes on past a failed step, keeps the first error and
 * closes the workbook in the end, because closing is what writes the file and frees it.
 */
#include "ExcelHelper.h"

#include <QColor>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include <xlsxwriter.h>

#include "SpreadsheetLimits.h"
#include "XlsReader.h"
#include "XlsxReader.h"

namespace {

constexpr auto kColumnWidth = 20.0;
constexpr auto kFontSize = 11.0;
constexpr auto kMaxSheetNameLength = 31;

bool isXlsx(const QString& path)
{
    // Looks at the path's ending alone, in either case, and not at the content.
    return path.toLower().endsWith(QLatin1String("xlsx"));
}

lxw_color_t rgbOf(const QColor& color)
{
    // QRgb carries alpha in its top byte, which libxlsxwriter's colours have no place for: opaque
    // yellow 0xFFFFFF00 becomes 0xFFFF00.
    return static_cast<lxw_color_t>(color.rgb() & 0xFFFFFF);
}

// Excel refuses some characters and lengths in sheet names; libxlsxwriter
// would then refuse to add the sheet at all.
QByteArray sheetNameFor(const QString& name)
{
    QString cleaned = name;
    for (const QChar c : QStringLiteral("[]:*?/\\"))
        cleaned.replace(c, QLatin1Char('_'));
    // An apostrophe is refused just at the start or end of a name; one in the middle stays, as in
    // "Bob's".
    while (cleaned.startsWith(QLatin1Char('\'')))
        cleaned.remove(0, 1);
    while (cleaned.endsWith(QLatin1Char('\'')))
        cleaned.chop(1);
    // Counted in code points, not UTF-16 units, so that cutting at 31 cannot split a surrogate
    // pair.
    QVector<uint> codePoints = cleaned.toUcs4();
    if (codePoints.size() > kMaxSheetNameLength) {
        codePoints.resize(kMaxSheetNameLength);
        cleaned = QString::fromUcs4(codePoints.constData(), codePoints.size());
        // The cut can bring an inner apostrophe to the end, so the end is cleaned again. The
        // result may be empty; save() then asks for a default name.
        while (cleaned.endsWith(QLatin1Char('\'')))
            cleaned.chop(1);
    }
    if (cleaned != name)
        qWarning("ExcelHelper: sheet name changed to one that Excel accepts");
    return cleaned.toUtf8();
}

lxw_datetime toLxw(const QDate& date, const QTime& time)
{
    // Parts not given stay zero: a date alone means midnight, and a time alone has no date part.
    lxw_datetime value {};
    if (date.isValid()) {
        value.year = date.year();
        value.month = date.month();
        value.day = date.day();
    }
    if (time.isValid()) {
        value.hour = time.hour();
        value.min = time.minute();
        // Seconds carry the fraction, so 5 s and 250 ms become 5.25.
        value.sec = time.second() + time.msec() / 1000.0;
    }
    return value;
}

// Writes one cell; a text longer than a cell holds is written cut and
// reported through cut.
lxw_error writeCell(
    lxw_workbook* workbook, lxw_worksheet* worksheet, lxw_row_t row, lxw_col_t column, const QVariant& value, bool& cut)
{
    cut = false;
    // An invalid or null value leaves its cell unwritten and counts as success.
    if (!value.isValid() || value.isNull())
        return LXW_NO_ERROR;
    switch (static_cast<QMetaType::Type>(value.userType())) {
    case QMetaType::Bool:
        return worksheet_write_boolean(worksheet, row, column, value.toBool(), nullptr);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return worksheet_write_number(worksheet, row, column, value.toDouble(), nullptr);
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime: {
        // A date without a number format would show as a bare serial number.
        const char* pattern = "yyyy-mm-dd hh:mm:ss";
        lxw_datetime when {};
        if (value.userType() == QMetaType::QDate) {
            pattern = "yyyy-mm-dd";
            when = toLxw(value.toDate(), QTime());
        } else if (value.userType() == QMetaType::QTime) {
            pattern = "hh:mm:ss";
            when = toLxw(QDate(), value.toTime());
        } else {
            const QDateTime dateTime = value.toDateTime();
            when = toLxw(dateTime.date(), dateTime.time());
        }
        // The workbook owns the format and frees it on close. The font size is set here because a
        // cell with its own format no longer takes the one of its row or column.
        lxw_format* format = workbook_add_format(workbook);
        format_set_num_format(format, pattern);
        format_set_font_size(format, kFontSize);
        return worksheet_write_datetime(worksheet, row, column, &when, format);
    }
    default: {
        // Texts stay texts: a cell that starts with "=" is not turned into a formula.
        QString text = value.toString();
        if (text.size() > ExcelHelper::kMaxCellText) {
            int keep = ExcelHelper::kMaxCellText;
            // Never split a surrogate pair.
            if (text.at(keep - 1).isHighSurrogate())
                --keep;
            text.truncate(keep);
            cut = true;
        }
        return worksheet_write_string(worksheet, row, column, text.toUtf8().constData(), nullptr);
    }
    }
}

// Returns false in each case so that callers can report and leave in one statement. The reason is
// logged even when the caller passes no error string.
bool fail(QString* error, const QString& text)
{
    qWarning("ExcelHelper: %s", qPrintable(text));
    if (error)
        *error = text;
    return false;
}

bool checkRange(qint64 rows, qint64 columns, const QString& sheetName, QString* error)
{
    // Counts the whole rectangle, not the filled cells: a sheet with values just at row 1, column
    // 1 and row 1000, column 100 spans 100,000 cells. The product is taken in 64 bits, so large
    // row and column numbers do not wrap.
    if (rows * columns <= SpreadsheetLimits::kMaxCells)
        return true;
    return fail(error,
        QStringLiteral("the sheet \"%1\" spans %2 rows and %3 columns, more than %4 cells")
            .arg(sheetName)
            .arg(rows)
            .arg(columns)
            .arg(SpreadsheetLimits::kMaxCells));
}

// Adds the cells' text to a running total; false with a reason past the bound.
bool countText(const QList<QList<QVariant>>& rows, qint64& total, QString* error)
{
    for (const QList<QVariant>& row : rows) {
        for (const QVariant& cell : row) {
            // Numbers, dates and other types add nothing; the length is in UTF-16 units.
            if (cell.userType() == QMetaType::QString)
                total += cell.toString().size();
        }
    }
    // The total belongs to the caller and is carried from sheet to sheet, so the bound covers a
    // workbook as a whole and not each sheet apart.
    if (total <= SpreadsheetLimits::kMaxTextChars)
        return true;
    return fail(
        error, QStringLiteral("the cells hold more than %1 characters of text").arg(SpreadsheetLimits::kMaxTextChars));
}

QString& readerProgram()
{
    // One string behind both the setter and the getter, built on first use.
    static QString program;
    return program;
}

} // namespace

ExcelHelper::ExcelHelper() = default;
ExcelHelper::~ExcelHelper() = default;
ExcelHelper::ExcelHelper(const ExcelHelper&) = default;
ExcelHelper& ExcelHelper::operator=(const ExcelHelper&) = default;

void ExcelHelper::setXlsReaderProgram(const QString& path)
{
    // An empty path brings back the search beside the application.
    readerProgram() = path;
}

QString ExcelHelper::xlsReaderProgram()
{
    if (!readerProgram().isEmpty())
        return readerProgram();
    const QString folder = QCoreApplication::applicationDirPath();
    const QString beside = folder + QStringLiteral("/xlsreader");
    if (QFileInfo(beside).isExecutable())
        return beside;
    // Returned without a look at whether it exists, so a missing program shows up when the reader
    // is opened.
    return folder + QStringLiteral("/bin/xlsreader");
}

// Appends one entry per sheet, name and grid, in workbook order. What the list held before stays
// in front of them.
bool ExcelHelper::read(const QString& path, QList<QPair<QString, QList<QList<QVariant>>>>& sheets, QString* error)
{
    if (!QFileInfo::exists(path))
        return fail(error, QStringLiteral("the file does not exist"));

    if (!isXlsx(path)) {
        const XlsReader reader(xlsReaderProgram(), path);
        if (!reader.isOpen()) {
            // The reader's message is passed on as it is, without the log line that fail() would
            // add.
            if (error)
                *error = reader.errorString();
            return false;
        }
        QList<Sheet> result;
        qint64 text = 0;
        const int count = reader.sheetCount();
        for (int index = 0; index < count; ++index) {
            result.append(qMakePair(reader.sheetName(index), reader.readSheet(index, {})));
            // Checked after each sheet, so reading stops at the first one that takes the total
            // past the bound.
            if (!countText(result.last().second, text, error))
                return false;
        }
        sheets.append(result);
        return true;
    }

    const XlsxReader reader(path);
    if (!reader.isOpen())
        return fail(error, reader.errorString());
    // All or nothing: a workbook with a broken sheet gives no sheets.
    QList<Sheet> result;
    qint64 text = 0;
    const int count = reader.sheetNames().size();
    for (int index = 0; index < count; ++index) {
        XlsxSheet sheet;
        if (!reader.readSheet(index, sheet))
            return fail(error, reader.errorString());
        Rows rows;
        if (!sheet.isEmpty()) {
            // Only the used range becomes a grid, and only a bounded one.
            if (!checkRange(qint64(sheet.lastRow) - sheet.firstRow + 1,
                    qint64(sheet.lastColumn) - sheet.firstColumn + 1, sheet.name, error))
                return false;
            for (int row = sheet.firstRow; row <= sheet.lastRow; ++row) {
                QList<QVariant> cells;
                cells.reserve(sheet.lastColumn - sheet.firstColumn + 1);
                for (int column = sheet.firstColumn; column <= sheet.lastColumn; ++column) {
                    const QVariant value = sheet.value(row, column);
                    // Gaps become empty texts, so each row of the sheet has the same width and
                    // columns keep their positions.
                    cells.append(value.isValid() ? value : QVariant(QString()));
                }
                rows.append(cells);
            }
        }
        if (!countText(rows, text, error))
            return false;
        // An empty sheet is kept too, with its name and no rows, so positions in the result match
        // those in the workbook.
        result.append(qMakePair(sheet.name, rows));
    }
    sheets.append(result);
    return true;
}

bool ExcelHelper::readFirstSheet(const QString& path, QList<QList<QVariant>>& rows, QString* error)
{
    // From the first row on, with no choice of columns.
    return readFirstSheet(path, 1, {}, rows, error);
}

bool ExcelHelper::readFirstSheet(
    const QString& path, int startRow, const QList<int>& columns, QList<QList<QVariant>>& rows, QString* error)
{
    if (!QFileInfo::exists(path))
        return fail(error, QStringLiteral("the file does not exist"));
    if (isXlsx(path))
        return readFirstXlsxSheet(path, startRow, columns, rows, error);
    return readFirstXlsSheet(path, startRow, columns, rows, error);
}

bool ExcelHelper::readFirstXlsSheet(
    const QString& path, int startRow, const QList<int>& columns, QList<QList<QVariant>>& rows, QString* error)
{
    const XlsReader reader(xlsReaderProgram(), path, true);
    if (!reader.isOpen()) {
        if (error)
            *error = reader.errorString();
        return false;
    }
    // A workbook without sheets is a success that adds no rows.
    if (reader.sheetCount() < 1)
        return true;
    Rows sheetRows = reader.readSheet(0, columns);
    // startRow counts from 1: 3 skips two rows, 0 or less skips none, and a start past the end
    // skips them all and still succeeds.
    const int skip = qBound(0, startRow - 1, sheetRows.size());
    sheetRows.erase(sheetRows.begin(), sheetRows.begin() + skip);
    qint64 text = 0;
    // Measured after the skip, so text in skipped rows does not count against the bound.
    if (!countText(sheetRows, text, error))
        return false;
    rows.append(sheetRows);
    return true;
}

bool ExcelHelper::readFirstXlsxSheet(
    const QString& path, int startRow, const QList<int>& columns, QList<QList<QVariant>>& rows, QString* error)
{
    const XlsxReader reader(path);
    if (!reader.isOpen())
        return fail(error, reader.errorString());
    XlsxSheet sheet;
    if (reader.sheetNames().isEmpty())
        return true;
    if (!reader.readSheet(0, sheet))
        return fail(error, reader.errorString());
    if (sheet.isEmpty())
        return true;

    // Column choices count from 0 while sheet columns count from 1, hence the minus one here and
    // the plus one when a cell is fetched: sheet column 3 is index 2.
    QList<int> selected = columns;
    if (selected.isEmpty()) {
        // One row is enough to test here: it bounds the width before the list of columns is
        // filled.
        if (!checkRange(1, qint64(sheet.lastColumn) - sheet.firstColumn + 1, sheet.name, error))
            return false;
        for (int column = sheet.firstColumn; column <= sheet.lastColumn; ++column)
            selected.append(column - 1);
    }
    // Sheet rows start at 1; an earlier start row reads no invented rows.
    const int firstRow = qMax(startRow, 1);
    // Measured from the asked start row and over the chosen columns, not over the used range. With
    // startRow 1 and used rows 3 to 5 the result has five rows, the first two from above the used
    // range. A start past the last row counts as 0 rows, and the loop below adds none.
    if (!checkRange(qMax<qint64>(0, qint64(sheet.lastRow) - firstRow + 1), selected.size(), sheet.name, error))
        return false;

    Rows result;
    for (int row = firstRow; row <= sheet.lastRow; ++row) {
        QList<QVariant> cells;
        cells.reserve(selected.size());
        for (const int index : qAsConst(selected)) {
            QString text = sheet.value(row, index + 1).toString();
            // A text ends at its first NUL character: "ab", NUL, "cd" is read as "ab".
            const int nul = text.indexOf(QChar(0));
            if (nul >= 0)
                text.truncate(nul);
            cells.append(text);
        }
        result.append(cells);
    }
    // The texts share one copy until the caller turns them into an answer.
    qint64 text = 0;
    // Each cell's full length is counted, shared or not, because that is what the texts take up
    // once they are copied out.
    if (!countText(result, text, error))
        return false;
    rows.append(result);
    return true;
}

// The first row of the grid becomes the header, bold on yellow with a thin border. A text that had
// to be cut does not make the save fail: its place is listed in cutCells, and ok stays true if
// nothing else went wrong.
ExcelHelper::SaveResult ExcelHelper::save(const QString& path, const QPair<QString, QList<QList<QVariant>>>& sheet)
{
    SaveResult result;
    lxw_workbook* workbook = workbook_new(QFile::encodeName(path).constData());
    if (!workbook) {
        fail(&result.error, QStringLiteral("cannot create the workbook"));
        return result;
    }
    // Every step is checked; the first failure is the one reported.
    const auto check = [&result](lxw_error error) {
        // Later errors are often results of the first one, so they do not replace it.
        if (error != LXW_NO_ERROR && result.error.isEmpty())
            result.error = QString::fromUtf8(lxw_strerror(error));
        return error == LXW_NO_ERROR;
    };
    const QByteArray name = sheetNameFor(sheet.first);
    // A null name lets libxlsxwriter choose its default, such as Sheet1. The second try below does
    // the same when the given name is refused.
    lxw_worksheet* worksheet = workbook_add_worksheet(workbook, name.isEmpty() ? nullptr : name.constData());
    if (!worksheet)
        worksheet = workbook_add_worksheet(workbook, nullptr);
    if (!worksheet)
        result.error = QStringLiteral("cannot add the worksheet");

    const Rows& rows = sheet.second;
    if (worksheet && !rows.isEmpty()) {
        // Too large a grid is noted as an error, yet the part that fits is still written; the
        // counts below are held to the limits, which keeps the casts to row and column types in
        // range.
        if (rows.size() > int(LXW_ROW_MAX) || rows.first().size() > int(LXW_COL_MAX))
            result.error = QStringLiteral("the sheet has more rows or columns than the format holds");

        lxw_format* header = workbook_add_format(workbook);
        format_set_bold(header);
        format_set_font_size(header, kFontSize);
        format_set_pattern(header, LXW_PATTERN_SOLID);
        format_set_bg_color(header, rgbOf(QColor(Qt::yellow)));
        format_set_border(header, LXW_BORDER_THIN);
        format_set_border_color(header, rgbOf(QColor(Qt::gray)));

        lxw_format* body = workbook_add_format(workbook);
        format_set_font_size(body, kFontSize);

        // Cells written without a format take the row's before the column's. Row 0 therefore looks
        // like a header, while the rows below it get the body format set on the columns.
        check(worksheet_set_row(worksheet, 0, LXW_DEF_ROW_HEIGHT, header));
        const int columnCount = qMin(rows.first().size(), static_cast<int>(LXW_COL_MAX));
        for (int column = 0; column < columnCount; ++column)
            check(worksheet_set_column(
                worksheet, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column), kColumnWidth, body));

        const int rowCount = qMin(rows.size(), static_cast<int>(LXW_ROW_MAX));
        for (int row = 0; row < rowCount; ++row) {
            const QList<QVariant>& cells = rows.at(row);
            // Rows may differ in length, and the check above saw just the first one.
            if (cells.size() > int(LXW_COL_MAX) && result.error.isEmpty())
                result.error = QStringLiteral("the sheet has more rows or columns than the format holds");
            const int cellCount = qMin(cells.size(), static_cast<int>(LXW_COL_MAX));
            for (int column = 0; column < cellCount; ++column) {
                bool cut = false;
                check(writeCell(workbook, worksheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                    cells.at(column), cut));
                // Both numbers are 0-based positions in the given grid, so the header row is row
                // 0.
                if (cut)
                    result.cutCells.append(qMakePair(row, column));
            }
        }
    }
    if (!result.cutCells.isEmpty())
        qWarning("ExcelHelper: %d text cells were longer than %d characters and were cut", result.cutCells.size(),
            kMaxCellText);

    // Has to run after failures as well, since it frees the workbook along with its formats. It
    // also reports errors in writing the file, so ok can be settled only after it.
    check(workbook_close(workbook));
    result.ok = result.error.isEmpty();
    if (!result.ok)
        qWarning("ExcelHelper: cannot write the workbook: %s", qPrintable(result.error));
    return result;
}
