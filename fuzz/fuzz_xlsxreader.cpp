// The .xlsx reader on arbitrary bytes (workbooks come from pages and users):
// whatever the package says, reading stays within the reading limits and every
// cell lies in its sheet's used range; the zip reader beneath keeps its own
// rules (zip_rules.h).
//   cmake --build build-fuzz --target fuzz_xlsxreader
//   mkdir -p build-fuzz/xlsx-corpus
//   ASAN_OPTIONS=detect_leaks=0 build-fuzz/bin/fuzz_xlsxreader -max_total_time=300 -max_len=65536 build-fuzz/xlsx-corpus fuzz/corpus/xlsxreader
#include "SpreadsheetLimits.h"
#include "XlsxReader.h"
#include "zip_rules.h"

#include <QDir>
#include <QString>
#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reader opens files only: each input goes through one, removed at exit.
    static QTemporaryFile file(QDir::tempPath() + QStringLiteral("/fuzz-xlsx-XXXXXX"));
    if (!file.isOpen() && !file.open())
        return 0;
    if (!file.resize(0) || !file.seek(0))
        return 0;
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.flush();
    const QString path = file.fileName();
    zip_rules::check(QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size)), path);

    const XlsxReader reader(path);
    if (!reader.isOpen())
        return 0;
    const int sheets = reader.sheetNames().size();
    for (int index = 0; index < sheets; ++index) {
        XlsxSheet sheet;
        if (!reader.readSheet(index, sheet))
            continue;
        if (sheet.cells.size() > SpreadsheetLimits::kMaxCells)
            std::abort();
        for (auto it = sheet.cells.cbegin(); it != sheet.cells.cend(); ++it) {
            const int row = it.key().first;
            const int column = it.key().second;
            if (row < sheet.firstRow || row > sheet.lastRow || column < sheet.firstColumn
                || column > sheet.lastColumn || row < 1 || column < 1)
                std::abort();
        }
    }
    return 0;
}
