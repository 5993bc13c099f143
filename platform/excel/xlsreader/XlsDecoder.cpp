#include "XlsDecoder.h"

#include "SpreadsheetLimits.h"

#include <freexl.h>

namespace {

// The largest sheet either .xls format can describe.
constexpr unsigned int kMaxRows = 65536;
constexpr unsigned int kMaxColumns = 256;

void putText(std::FILE* out, const char* text)
{
    for (const char* p = text; p && *p; ++p) {
        switch (*p) {
        case '\\':
            std::fputs("\\\\", out);
            break;
        case '\t':
            std::fputs("\\t", out);
            break;
        case '\n':
            std::fputs("\\n", out);
            break;
        case '\r':
            std::fputs("\\r", out);
            break;
        default:
            std::fputc(*p, out);
        }
    }
}

void putCell(std::FILE* out, const FreeXL_CellValue& value)
{
    switch (value.type) {
    case FREEXL_CELL_INT:
        std::fprintf(out, "i%d", value.value.int_value);
        return;
    case FREEXL_CELL_DOUBLE:
        std::fprintf(out, "n%.17g", value.value.double_value);
        return;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        std::fputc('t', out);
        putText(out, value.value.text_value);
        return;
    default:
        std::fputc('t', out);
        return;
    }
}

XlsDecoder::Result decodeSheet(const void* handle, unsigned short index, std::FILE* out, std::string& error)
{
    const char* name = nullptr;
    if (freexl_get_worksheet_name(handle, index, &name) != FREEXL_OK)
        name = nullptr;
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(handle, index) != FREEXL_OK
        || freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) {
        error = "a sheet of the workbook cannot be read";
        return XlsDecoder::Damaged;
    }
    if (rows > kMaxRows || columns > kMaxColumns
        || static_cast<long long>(rows) * columns > SpreadsheetLimits::kMaxCells) {
        error = "a sheet of the workbook claims more cells than it may hold";
        return XlsDecoder::TooLarge;
    }
    // A sheet without rows or columns has no cells at all.
    if (rows == 0 || columns == 0)
        rows = columns = 0;
    std::fprintf(out, "S\t%u\t%u\t", static_cast<unsigned>(columns), rows);
    putText(out, name);
    std::fputc('\n', out);
    for (unsigned int row = 0; row < rows; ++row) {
        std::fputc('R', out);
        for (unsigned short column = 0; column < columns; ++column) {
            std::fputc('\t', out);
            FreeXL_CellValue value {};
            if (freexl_get_cell_value(handle, row, column, &value) == FREEXL_OK)
                putCell(out, value);
            else
                std::fputc('t', out);
        }
        std::fputc('\n', out);
    }
    return XlsDecoder::Ok;
}

} // namespace

XlsDecoder::Result XlsDecoder::decode(const char* path, bool firstSheetOnly, std::FILE* out, std::string& error)
{
    const void* handle = nullptr;
    if (freexl_open(path, &handle) != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        error = "failed to open the requested file";
        return CannotOpen;
    }
    unsigned int count = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) {
        // FreeXL may report a damaged file as opened and fail from then on.
        freexl_close(handle);
        error = "failed to open the requested file";
        return CannotOpen;
    }
    if (count > 0xFFFF)
        count = 0xFFFF;
    if (firstSheetOnly && count > 1)
        count = 1;
    Result result = Ok;
    for (unsigned int index = 0; index < count && result == Ok; ++index)
        result = decodeSheet(handle, static_cast<unsigned short>(index), out, error);
    freexl_close(handle);
    if (result == Ok)
        std::fputs("D\n", out);
    return result;
}
