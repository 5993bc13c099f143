// The .xlsx reader on arbitrary bytes (workbooks come from pages and users):
// whatever the package says, reading stays within the reading limits and every
// cell lies in its sheet's used range, inside the rows and columns the format
// holds, and a workbook it opens has no more shared texts than the limit; what
// the spreadsheet helper makes of it stays within the cell and text limits;
// the zip reader beneath keeps its own rules (zip_rules.h).
//   cmake --build build-fuzz --target fuzz_xlsxreader
//   mkdir -p build-fuzz/xlsx-corpus
//   ASAN_OPTIONS=detect_leaks=0 build-fuzz/bin/fuzz_xlsxreader -max_total_time=300 -max_len=65536
//   build-fuzz/xlsx-corpus fuzz/corpus/xlsxreader
#include "ExcelHelper.h"
#include "SpreadsheetLimits.h"
#include "XlsxReader.h"
#include "ZipArchive.h"
#include "zip_rules.h"

#include <QDir>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryFile>
#include <QVariant>
#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using Relationships = QHash<QString, QPair<QString, QString>>; // id: type, target

// Relationships of a part as the reader keeps them; false when unreadable.
bool relationships(const ZipArchive& zip, const QString& name, Relationships& rels)
{
    QByteArray xml;
    if (!zip.read(name, SpreadsheetLimits::kMaxPartBytes, xml, nullptr))
        return false;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("Relationship")) {
            const QXmlStreamAttributes attributes = reader.attributes();
            if (attributes.value(QLatin1String("TargetMode")) != QLatin1String("External"))
                rels.insert(attributes.value(QLatin1String("Id")).toString(),
                    { attributes.value(QLatin1String("Type")).toString(),
                        attributes.value(QLatin1String("Target")).toString() });
        }
    }
    return !reader.hasError();
}

// The one target of that type, relative to the owner's folder; empty when
// there are none or several (the reader then takes any one).
QString onlyTarget(const Relationships& rels, const QString& type, const QString& owner)
{
    QString target;
    int found = 0;
    for (const auto& rel : rels) {
        if (rel.first.endsWith(type)) {
            target = rel.second;
            ++found;
        }
    }
    if (found != 1)
        return QString();
    if (target.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(target.mid(1));
    return QDir::cleanPath(owner.left(owner.lastIndexOf(QLatin1Char('/')) + 1) + target);
}

// The texts of the shared-string table the reader takes, counted apart from
// it (at most as many as it counts), or -1 when the package does not name
// exactly one.
long long sharedTexts(const QString& path)
{
    const ZipArchive zip(path);
    Relationships package;
    if (!zip.isOpen() || !relationships(zip, QStringLiteral("_rels/.rels"), package))
        return -1;
    int documents = 0;
    for (const auto& rel : qAsConst(package))
        documents += rel.first.endsWith(QLatin1String("/officeDocument")) ? 1 : 0;
    QString workbook = QStringLiteral("xl/workbook.xml");
    if (documents > 1)
        return -1;
    if (documents == 1)
        workbook = onlyTarget(package, QStringLiteral("/officeDocument"), QString());
    const int slash = workbook.lastIndexOf(QLatin1Char('/'));
    Relationships rels;
    if (!relationships(zip,
            workbook.left(slash + 1) + QStringLiteral("_rels/") + workbook.mid(slash + 1) + QStringLiteral(".rels"),
            rels))
        return -1;
    const QString strings = onlyTarget(rels, QStringLiteral("/sharedStrings"), workbook);
    QByteArray xml;
    if (strings.isEmpty() || !zip.read(strings, SpreadsheetLimits::kMaxPartBytes, xml, nullptr))
        return -1;
    // Only items right under the root: the reader counts each of them, and
    // items nested in others it may skip.
    QXmlStreamReader reader(xml);
    long long count = 0;
    int depth = 0;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth == 2 && reader.name() == QLatin1String("si"))
            ++count;
        else if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    return count;
}

// What the helper hands out: no grid beyond the cell limit, no more text than
// the text limit over all its cells.
void checkRows(const QList<QList<QVariant>>& rows, qint64& text)
{
    qint64 columns = 0;
    for (const QList<QVariant>& row : rows) {
        columns = qMax<qint64>(columns, row.size());
        for (const QVariant& cell : row) {
            if (cell.userType() == QMetaType::QString)
                text += cell.toString().size();
        }
    }
    if (columns * rows.size() > SpreadsheetLimits::kMaxCells || text > SpreadsheetLimits::kMaxTextChars)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reader opens files only: each input goes through one, removed at exit
    // (named .xlsx, which is how the helper tells the format).
    static QTemporaryFile file(QDir::tempPath() + QStringLiteral("/fuzz-XXXXXX.xlsx"));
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
    // The reader refuses a larger table, which would otherwise show only as
    // texts at indexes past the limit.
    if (sharedTexts(path) > SpreadsheetLimits::kMaxSharedStrings)
        std::abort();
    const int sheets = reader.sheetNames().size();
    // The helper reads the same sheets again and gives up where a sheet fails:
    // asked only then, a sheet of two million cells is read once.
    bool allRead = true;
    bool firstRead = true;
    for (int index = 0; index < sheets; ++index) {
        XlsxSheet sheet;
        if (!reader.readSheet(index, sheet)) {
            allRead = false;
            firstRead = firstRead && index > 0;
            continue;
        }
        if (sheet.cells.size() > SpreadsheetLimits::kMaxCells)
            std::abort();
        for (auto it = sheet.cells.cbegin(); it != sheet.cells.cend(); ++it) {
            const int row = it.key().first;
            const int column = it.key().second;
            if (row < sheet.firstRow || row > sheet.lastRow || column < sheet.firstColumn || column > sheet.lastColumn
                || row < 1 || column < 1 || row > 1048576 || column > 16384)
                std::abort();
        }
    }

    QList<QPair<QString, QList<QList<QVariant>>>> workbook;
    if (allRead && ExcelHelper::read(path, workbook)) {
        qint64 text = 0;
        for (const auto& named : qAsConst(workbook))
            checkRows(named.second, text);
    }
    QList<QList<QVariant>> first;
    if (firstRead && ExcelHelper::readFirstSheet(path, first)) {
        qint64 text = 0;
        checkRows(first, text);
    }
    return 0;
}
