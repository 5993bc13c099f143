#include "XlsReader.h"

#include <QFile>
#include <QtGlobal>

#include <freexl.h>

namespace {

QString cellText(const FreeXL_CellValue& value)
{
    switch (value.type) {
    case FREEXL_CELL_INT:
        return QString::number(value.value.int_value);
    case FREEXL_CELL_DOUBLE:
        // Same text as printf("%.15g"): 42 stays "42", 0.1 stays "0.1".
        return QString::number(value.value.double_value, 'g', 15);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        // FreeXL converts every code page (and BIFF8's UTF-16) to UTF-8.
        return value.value.text_value ? QString::fromUtf8(value.value.text_value) : QString();
    default:
        return QString();
    }
}

} // namespace

XlsReader::XlsReader(const QString& path)
{
    const void* handle = nullptr;
    const int rc = freexl_open(QFile::encodeName(path).constData(), &handle);
    if (rc == FREEXL_OK) {
        m_handle = handle;
        return;
    }
    if (handle)
        freexl_close(handle);
    qWarning("XlsReader: failed to open the requested file!");
}

XlsReader::~XlsReader()
{
    if (m_handle)
        freexl_close(m_handle);
}

int XlsReader::sheetCount() const
{
    unsigned int count = 0;
    if (!m_handle || freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        return 0;
    return static_cast<int>(count);
}

QString XlsReader::sheetName(int index) const
{
    const char* name = nullptr;
    if (!m_handle || index < 0 || index >= sheetCount()
        || freexl_get_worksheet_name(m_handle, static_cast<unsigned short>(index), &name) != FREEXL_OK || !name)
        return QString();
    return QString::fromUtf8(name);
}

QList<QList<QVariant>> XlsReader::readSheet(int index, const QList<int>& columns) const
{
    QList<QList<QVariant>> rows;
    if (!m_handle || index < 0 || index >= sheetCount()
        || freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(index)) != FREEXL_OK)
        return rows;

    // FreeXL reports the counts of rows and columns, not the last indexes.
    unsigned int rowCount = 0;
    unsigned short columnCount = 0;
    if (freexl_worksheet_dimensions(m_handle, &rowCount, &columnCount) != FREEXL_OK || rowCount == 0
        || columnCount == 0)
        return rows;

    QList<int> selected = columns;
    if (selected.isEmpty()) {
        for (int column = 0; column < columnCount; ++column)
            selected.append(column);
    }

    rows.reserve(static_cast<int>(rowCount));
    for (unsigned int row = 0; row < rowCount; ++row) {
        QList<QVariant> cells;
        cells.reserve(selected.size());
        for (const int column : selected) {
            if (column < 0 || column >= columnCount) {
                cells.append(QString());
                continue;
            }
            FreeXL_CellValue value;
            if (freexl_get_cell_value(m_handle, row, static_cast<unsigned short>(column), &value) != FREEXL_OK)
                cells.append(QString());
            else
                cells.append(cellText(value));
        }
        rows.append(cells);
    }
    return rows;
}
