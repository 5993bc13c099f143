#include "ExcelHelper.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include <xlsxwriter.h>

#include "XlsReader.h"
#include "XlsxReader.h"

namespace {

constexpr auto kColumnWidth = 20.0;
constexpr auto kFontSize = 11.0;
constexpr auto kMaxSheetNameLength = 31;

bool isXlsx(const QString& path)
{
    return path.toLower().endsWith(QLatin1String("xlsx"));
}

lxw_color_t rgbOf(const QColor& color)
{
    return static_cast<lxw_color_t>(color.rgb() & 0xFFFFFF);
}

// Excel refuses some characters and lengths in sheet names; libxlsxwriter
// would then refuse to add the sheet at all.
QByteArray sheetNameFor(const QString& name)
{
    QString cleaned = name;
    for (const QChar c : QStringLiteral("[]:*?/\\"))
        cleaned.replace(c, QLatin1Char('_'));
    while (cleaned.startsWith(QLatin1Char('\'')))
        cleaned.remove(0, 1);
    while (cleaned.endsWith(QLatin1Char('\'')))
        cleaned.chop(1);
    QVector<uint> codePoints = cleaned.toUcs4();
    if (codePoints.size() > kMaxSheetNameLength) {
        codePoints.resize(kMaxSheetNameLength);
        cleaned = QString::fromUcs4(codePoints.constData(), codePoints.size());
        while (cleaned.endsWith(QLatin1Char('\'')))
            cleaned.chop(1);
    }
    if (cleaned != name)
        qWarning("ExcelHelper: sheet name changed to one that Excel accepts");
    return cleaned.toUtf8();
}

lxw_datetime toLxw(const QDate& date, const QTime& time)
{
    lxw_datetime value {};
    if (date.isValid()) {
        value.year = date.year();
        value.month = date.month();
        value.day = date.day();
    }
    if (time.isValid()) {
        value.hour = time.hour();
        value.min = time.minute();
        value.sec = time.second() + time.msec() / 1000.0;
    }
    return value;
}

void writeCell(lxw_workbook* workbook, lxw_worksheet* worksheet, lxw_row_t row, lxw_col_t column, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return;
    switch (static_cast<QMetaType::Type>(value.userType())) {
    case QMetaType::Bool:
        worksheet_write_boolean(worksheet, row, column, value.toBool(), nullptr);
        return;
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
        worksheet_write_number(worksheet, row, column, value.toDouble(), nullptr);
        return;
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
        lxw_format* format = workbook_add_format(workbook);
        format_set_num_format(format, pattern);
        format_set_font_size(format, kFontSize);
        worksheet_write_datetime(worksheet, row, column, &when, format);
        return;
    }
    default:
        // Texts stay texts: a cell that starts with "=" is not turned into a formula.
        worksheet_write_string(worksheet, row, column, value.toString().toUtf8().constData(), nullptr);
        return;
    }
}

} // namespace

ExcelHelper::ExcelHelper() = default;
ExcelHelper::~ExcelHelper() = default;
ExcelHelper::ExcelHelper(const ExcelHelper&) = default;
ExcelHelper& ExcelHelper::operator=(const ExcelHelper&) = default;

void ExcelHelper::read(const QString& path, QList<QPair<QString, QList<QList<QVariant>>>>& sheets)
{
    if (!QFileInfo::exists(path))
        return;

    if (!isXlsx(path)) {
        const XlsReader reader(path);
        if (!reader.isOpen())
            return;
        const int count = reader.sheetCount();
        for (int index = 0; index < count; ++index)
            sheets.append(qMakePair(reader.sheetName(index), reader.readSheet(index, {})));
        return;
    }

    const XlsxReader reader(path);
    if (!reader.isOpen())
        return;
    // All or nothing: a workbook with a broken sheet gives no sheets.
    QList<Sheet> result;
    const int count = reader.sheetNames().size();
    for (int index = 0; index < count; ++index) {
        XlsxSheet sheet;
        if (!reader.readSheet(index, sheet))
            return;
        Rows rows;
        if (!sheet.isEmpty()) {
            for (int row = sheet.firstRow; row <= sheet.lastRow; ++row) {
                QList<QVariant> cells;
                cells.reserve(sheet.lastColumn - sheet.firstColumn + 1);
                for (int column = sheet.firstColumn; column <= sheet.lastColumn; ++column) {
                    const QVariant value = sheet.value(row, column);
                    cells.append(value.isValid() ? value : QVariant(QString()));
                }
                rows.append(cells);
            }
        }
        result.append(qMakePair(sheet.name, rows));
    }
    sheets.append(result);
}

void ExcelHelper::readFirstSheet(const QString& path, QList<QList<QVariant>>& rows)
{
    readFirstSheet(path, 1, {}, rows);
}

void ExcelHelper::readFirstSheet(
    const QString& path, int startRow, const QList<int>& columns, QList<QList<QVariant>>& rows)
{
    if (!QFileInfo::exists(path))
        return;
    if (isXlsx(path))
        readFirstXlsxSheet(path, startRow, columns, rows);
    else
        readFirstXlsSheet(path, startRow, columns, rows);
}

void ExcelHelper::readFirstXlsSheet(
    const QString& path, int startRow, const QList<int>& columns, QList<QList<QVariant>>& rows)
{
    const XlsReader reader(path);
    if (!reader.isOpen() || reader.sheetCount() < 1)
        return;
    Rows sheetRows = reader.readSheet(0, columns);
    const int skip = qBound(0, startRow - 1, sheetRows.size());
    sheetRows.erase(sheetRows.begin(), sheetRows.begin() + skip);
    rows.append(sheetRows);
}

void ExcelHelper::readFirstXlsxSheet(
    const QString& path, int startRow, const QList<int>& columns, QList<QList<QVariant>>& rows)
{
    const XlsxReader reader(path);
    XlsxSheet sheet;
    if (!reader.isOpen() || reader.sheetNames().isEmpty() || !reader.readSheet(0, sheet) || sheet.isEmpty())
        return;

    QList<int> selected = columns;
    if (selected.isEmpty()) {
        for (int column = sheet.firstColumn; column <= sheet.lastColumn; ++column)
            selected.append(column - 1);
    }

    // Sheet rows start at 1; an earlier start row reads no invented rows.
    for (int row = qMax(startRow, 1); row <= sheet.lastRow; ++row) {
        QList<QVariant> cells;
        cells.reserve(selected.size());
        for (const int index : qAsConst(selected)) {
            QString text = sheet.value(row, index + 1).toString();
            const int nul = text.indexOf(QChar(0));
            if (nul >= 0)
                text.truncate(nul);
            cells.append(text);
        }
        rows.append(cells);
    }
}

void ExcelHelper::save(const QString& path, const QPair<QString, QList<QList<QVariant>>>& sheet)
{
    lxw_workbook* workbook = workbook_new(QFile::encodeName(path).constData());
    if (!workbook) {
        qWarning("ExcelHelper: cannot create the workbook");
        return;
    }
    const QByteArray name = sheetNameFor(sheet.first);
    lxw_worksheet* worksheet = workbook_add_worksheet(workbook, name.isEmpty() ? nullptr : name.constData());
    if (!worksheet)
        worksheet = workbook_add_worksheet(workbook, nullptr);

    const Rows& rows = sheet.second;
    if (worksheet && !rows.isEmpty()) {
        lxw_format* header = workbook_add_format(workbook);
        format_set_bold(header);
        format_set_font_size(header, kFontSize);
        format_set_pattern(header, LXW_PATTERN_SOLID);
        format_set_bg_color(header, rgbOf(QColor(Qt::yellow)));
        format_set_border(header, LXW_BORDER_THIN);
        format_set_border_color(header, rgbOf(QColor(Qt::gray)));

        lxw_format* body = workbook_add_format(workbook);
        format_set_font_size(body, kFontSize);

        worksheet_set_row(worksheet, 0, LXW_DEF_ROW_HEIGHT, header);
        const int columnCount = qMin(rows.first().size(), static_cast<int>(LXW_COL_MAX));
        for (int column = 0; column < columnCount; ++column)
            worksheet_set_column(
                worksheet, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column), kColumnWidth, body);

        const int rowCount = qMin(rows.size(), static_cast<int>(LXW_ROW_MAX));
        for (int row = 0; row < rowCount; ++row) {
            const QList<QVariant>& cells = rows.at(row);
            const int cellCount = qMin(cells.size(), static_cast<int>(LXW_COL_MAX));
            for (int column = 0; column < cellCount; ++column)
                writeCell(
                    workbook, worksheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column), cells.at(column));
        }
    }

    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR)
        qWarning("ExcelHelper: cannot write the workbook: %s", lxw_strerror(error));
}
