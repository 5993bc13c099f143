/*
 * Tests ExcelHelper by writing workbooks, reading them back and comparing names, values, types and
 * error texts. Input comes from fixture files, from folders zipped in memory, or from archives
 * built byte by byte when a size field has to be false; most of it goes through a TestHome folder
 * shared by the tests. Reads append to the caller's list, so several tests start with an entry
 * already in it. Values from .xlsx keep their types in read and become texts in readFirstSheet,
 * while .xls gives texts in both. Failure cases expect nothing appended and, where an error text
 * is requested, a telling one.
 */
#include "ExcelHelper.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtEndian>
#include <QtGui/private/qzipreader_p.h>
#include <QtGui/private/qzipwriter_p.h>
#include <QtTest>

#include "TestHome.h"

using Rows = QList<QList<QVariant>>;
using Sheets = QList<QPair<QString, Rows>>;

// The data tables below have a Rows column, and addColumn and QFETCH pass their values through the
// metatype system.
Q_DECLARE_METATYPE(Rows)

namespace {

// EXCEL_DATA_DIR has to be a string literal set by the build, because it is joined to the slash at
// compile time.
QString fixture(const QString& name)
{
    return QStringLiteral(EXCEL_DATA_DIR "/") + name;
}

// Builds a row in which every cell is a QString variant. A null QString in the input compares
// equal to an empty one, so QString() in expected rows stands for a blank cell.
QList<QVariant> texts(const QStringList& values)
{
    QList<QVariant> row;
    for (const QString& value : values)
        row.append(value);
    return row;
}

// Zips a folder of package parts into an .xlsx archive.
QByteArray zipFolder(const QString& name)
{
    // Entry names are taken relative to this folder; with any leading path the package parts would
    // not be found under their expected names.
    const QDir root(fixture(name));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QZipWriter zip(&buffer);
    // The Hidden flag is needed for parts such as _rels/.rels, since a name with a leading dot
    // counts as hidden on Unix and would be left out of the archive.
    QDirIterator it(root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            zip.addFile(root.relativeFilePath(file.fileName()), file.readAll());
    }
    // Closing writes the archive's central directory, so it has to come before the buffer is
    // taken.
    zip.close();
    return buffer.data();
}

// A workbook as another writer might lay it out: rich-text shared strings
// with phonetic guides, a prefixed namespace, cells and rows without
// references, relative targets, formula texts, error cells and a styled blank cell.
QByteArray handMadeXlsx()
{
    return zipFolder(QStringLiteral("hand-made"));
}

// One archive entry as a hostile writer may store it: deflated, with any
// size claimed in its headers.
struct ZipEntry
{
    // Written as UTF-8 into both the entry's own header and its directory record, with the length
    // counted in bytes, not characters.
    QString name;
    QByteArray data;
    qint64 claimedSize = -1; // -1: the real size
};

// Writes the archive by hand, so the size fields can lie.
QByteArray zipEntries(const QList<ZipEntry>& entries)
{
    // Two buffers grow in one pass: out takes each header with its data, while directory collects
    // the matching records, which can only be written behind the last entry.
    QByteArray out;
    QByteArray directory;
    // Both helpers write the low byte first whatever the host's byte order: 0x1234 is appended as
    // 34 12.
    const auto le16 = [](QByteArray& to, quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        to.append(b, 2);
    };
    const auto le32 = [](QByteArray& to, quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        to.append(b, 4);
    };
    for (const ZipEntry& entry : entries) {
        // qCompress puts a 4-byte length before a zlib stream, which itself has a 2-byte header
        // and a 4-byte checksum. The archive needs the bare deflate data: of 30 bytes, mid(6, 20)
        // drops 6 in front and 4 at the end.
        const QByteArray zlib = qCompress(entry.data, 9);
        const QByteArray raw = zlib.mid(6, zlib.size() - 10); // without size, zlib header and checksum
        const QByteArray name = entry.name.toUtf8();
        // Any negative claim selects the real size, so 0 is itself a claim that can be made. Only
        // this unpacked size can be false.
        const quint32 size = quint32(entry.claimedSize < 0 ? entry.data.size() : entry.claimedSize);
        // Taken before the header is appended, because the directory record has to point at the
        // header's first byte.
        const quint32 offset = quint32(out.size());
        // The fields have no separators; their order and widths are the format. Adding, dropping
        // or resizing one shifts everything after it.
        le32(out, 0x04034b50);
        le16(out, 20);
        le16(out, 0);
        le16(out, 8);
        le32(out, 0);
        le32(out, 0); // the reader does not check the CRC
        // The packed size is always the true one, so a reader can still find and unpack the data
        // of an entry whose unpacked size is false.
        le32(out, quint32(raw.size()));
        le32(out, size);
        le16(out, quint16(name.size()));
        le16(out, 0);
        out += name;
        out += raw;

        le32(directory, 0x02014b50);
        le16(directory, 20);
        le16(directory, 20);
        le16(directory, 0);
        le16(directory, 8);
        le32(directory, 0);
        le32(directory, 0);
        le32(directory, quint32(raw.size()));
        // The same claim as in the entry's own header, so the two places agree with each other
        // even when both are wrong.
        le32(directory, size);
        le16(directory, quint16(name.size()));
        le16(directory, 0);
        le16(directory, 0);
        le16(directory, 0);
        le16(directory, 0);
        le32(directory, 0);
        le32(directory, offset);
        directory += name;
    }
    // Must be read before the directory is appended; afterwards it would give the directory's end
    // instead of its start.
    const quint32 directoryOffset = quint32(out.size());
    out += directory;
    le32(out, 0x06054b50);
    le16(out, 0);
    le16(out, 0);
    // The count is stored twice, for this disk and for the whole archive, which are equal in an
    // archive of one piece. Its 16 bits limit the helper to 65535 entries.
    le16(out, quint16(entries.size()));
    le16(out, quint16(entries.size()));
    le32(out, quint32(directory.size()));
    le32(out, directoryOffset);
    le16(out, 0);
    return out;
}

// A one-sheet workbook around the given sheet part, with a shared-string
// part when sharedStrings is not empty.
QByteArray workbookWithSheet(
    const QByteArray& sheetXml, qint64 claimedSheetSize = -1, const QByteArray& sharedStrings = QByteArray())
{
    // The parts form a chain: the package relationships lead to the workbook, whose sheet names
    // rId1, which the workbook's relationships resolve to sheet1.xml. claimedSheetSize applies to
    // the sheet part alone. The shared-string relationship is written under the same condition as
    // its part below, so it never points at a part that is not there.
    QList<ZipEntry> entries {
        { QStringLiteral("_rels/.rels"),
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
            "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>" },
        { QStringLiteral("xl/workbook.xml"),
            "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
            "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>" },
        { QStringLiteral("xl/_rels/workbook.xml.rels"),
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
            "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
            + QByteArray(sharedStrings.isEmpty() ? ""
                    : "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                      "relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>")
            + "</Relationships>" },
        { QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml, claimedSheetSize },
    };
    if (!sharedStrings.isEmpty())
        entries.append({ QStringLiteral("xl/sharedStrings.xml"), sharedStrings });
    return zipEntries(entries);
}

// The argument goes directly inside sheetData, so it has to consist of complete row elements, not
// bare cells. An empty argument gives a well-formed sheet without rows.
QByteArray sheetXml(const QByteArray& cells)
{
    return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" + cells
        + "</sheetData></worksheet>";
}

// Keeps the reader program setting of one test.
struct ReaderProgramGuard
{
    // Read when the guard is constructed, so the guard has to exist before a test changes the
    // setting. The destructor also runs when a failed check returns early, which keeps the change
    // from reaching later tests.
    const QString saved = ExcelHelper::xlsReaderProgram();
    ~ReaderProgramGuard() { ExcelHelper::setXlsReaderProgram(saved); }
};

} // namespace

class TestExcelHelper : public QObject
{
    Q_OBJECT

private slots:
    void savedWorkbookReadsBack();
    void saveWritesHeaderAndColumnFormats();
    void saveWithoutRowsKeepsAnEmptySheet();
    void readsXlsxOfAnotherWriter();
    void readsHandMadeXlsx();
    void readFirstXlsxSheet_data();
    void readFirstXlsxSheet();
    void readsXlsAsText();
    void readFirstXlsSheet_data();
    void readFirstXlsSheet();
    void pathCaseDecidesTheFormat();
    void missingFileAppendsNothing();
    void brokenFilesGiveNoSheets_data();
    void brokenFilesGiveNoSheets();
    void hostileFilesStayBounded_data();
    void hostileFilesStayBounded();
    void xlsReaderFailuresLeaveTheCallerRunning_data();
    void xlsReaderFailuresLeaveTheCallerRunning();
    void saveCutsOverlongTexts();
    void saveReportsAFailedWrite();

private:
    QString copyFixture(const QString& name, const QString& as) const;

    // One folder serves all tests of the run and is not emptied between them, so a test that
    // reuses a file name has to replace the file itself.
    TestHome m_home;
};

// Copies a fixture under a name of the caller's choice, which lets a test pair any content with
// any extension. The result is empty when the copy fails.
QString TestExcelHelper::copyFixture(const QString& name, const QString& as) const
{
    const QString target = m_home.filePath(as);
    // QFile::copy refuses to overwrite, and data rows reuse a target name such as in.xls.
    QFile::remove(target);
    if (!QFile::copy(fixture(name), target))
        return QString();
    return target;
}

void TestExcelHelper::savedWorkbookReadsBack()
{
    const QString path = m_home.filePath(QStringLiteral("saved.xlsx"));
    // Each cell covers a kind of value that could change on the way: an int, a bool, a text shaped
    // like a formula, a null and an empty value, a number beyond 32 bits, and digits with leading
    // zeros.
    const Rows rows = {
        texts({ QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("数量"), QStringLiteral("在库") }),
        { QStringLiteral("A-001"), QStringLiteral("刹车片"), 4, true },
        { QStringLiteral("=1+1"), QVariant(), 2.5, false },
        { QStringLiteral("A-003"), QString(), qlonglong(1234567890123), QStringLiteral("0012") },
    };
    // With any earlier file gone, the existence check after saving proves that this save wrote it.
    QFile::remove(path);
    ExcelHelper::save(path, qMakePair(QStringLiteral("报价单"), rows));
    QVERIFY(QFile::exists(path));

    Sheets sheets;
    ExcelHelper::read(path, sheets);
    QCOMPARE(sheets.size(), 1);
    QCOMPARE(sheets.at(0).first, QStringLiteral("报价单"));
    const Rows& read = sheets.at(0).second;
    QCOMPARE(read.size(), 4);

    QCOMPARE(read.at(0), rows.at(0));
    // The int 4 was saved but a double comes back. The type is checked apart from the value
    // because an int and a double variant can compare equal.
    QCOMPARE(read.at(1).at(2).userType(), int(QMetaType::Double));
    QCOMPARE(read.at(1).at(2).toDouble(), 4.0);
    QCOMPARE(read.at(1).at(3), QVariant(true));
    // A text that looks like a formula stays a text; an empty cell reads as "".
    QCOMPARE(read.at(2), (QList<QVariant> { QStringLiteral("=1+1"), QString(), 2.5, false }));
    // The value lies below 2^53, so a double holds it exactly and the comparison loses nothing.
    QCOMPARE(read.at(3).at(2).toDouble(), 1234567890123.0);
    // Stays a text; read as a number it would become 12 and lose its zeros.
    QCOMPARE(read.at(3).at(3), QVariant(QStringLiteral("0012")));

    // Saving again replaces the file.
    ExcelHelper::save(path, qMakePair(QStringLiteral("二"), Rows { texts({ QStringLiteral("only") }) }));
    // Reading appends, so without this the first workbook's sheet would still be in the list and
    // the size would be 2.
    sheets.clear();
    ExcelHelper::read(path, sheets);
    QCOMPARE(sheets.size(), 1);
    QCOMPARE(sheets.at(0).first, QStringLiteral("二"));
    QCOMPARE(sheets.at(0).second, Rows { texts({ QStringLiteral("only") }) });
}

void TestExcelHelper::saveWritesHeaderAndColumnFormats()
{
    const QString path = m_home.filePath(QStringLiteral("formats.xlsx"));
    ExcelHelper::save(path,
        qMakePair(QStringLiteral("a/b:c"),
            Rows { texts({ QStringLiteral("h1"), QStringLiteral("h2") }),
                { 1, QDateTime(QDate(2023, 5, 17), QTime(8, 30)) } }));

    // Formats are not part of what ExcelHelper::read returns, so the XML parts are inspected
    // directly in the archive.
    QZipReader zip(path);
    QCOMPARE(zip.status(), QZipReader::NoError);
    const QString sheet = QString::fromUtf8(zip.fileData(QStringLiteral("xl/worksheets/sheet1.xml")));
    const QString styles = QString::fromUtf8(zip.fileData(QStringLiteral("xl/styles.xml")));
    const QString workbook = QString::fromUtf8(zip.fileData(QStringLiteral("xl/workbook.xml")));

    // Both columns 20 wide (Excel adds its padding); row 1 carries the header
    // format. The body format equals the default one, so it has no style index.
    QVERIFY2(sheet.contains(QStringLiteral("<col min=\"1\" max=\"1\" width=\"20.7109375\" customWidth=\"1\"/>"))
            && sheet.contains(QStringLiteral("<col min=\"2\" max=\"2\" width=\"20.7109375\" customWidth=\"1\"/>")),
        qPrintable(sheet));
    // The pattern allows other attributes between the row number and the style, so the check does
    // not depend on which ones the writer adds there.
    QVERIFY(sheet.contains(QRegularExpression(QStringLiteral(R"(<row r="1"[^>]* s="1" customFormat="1")"))));
    QVERIFY(sheet.contains(QStringLiteral("<c r=\"A1\" s=\"1\" t=\"s\">")));
    // Yellow solid fill, thin gray borders, bold.
    QVERIFY2(styles.contains(QStringLiteral("<patternFill patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"")),
        qPrintable(styles));
    QVERIFY(styles.contains(QStringLiteral("<left style=\"thin\"><color rgb=\"FFA0A0A4\"")));
    QVERIFY(styles.contains(QStringLiteral("<b/>")));
    // A date is a date cell, not a bare serial number.
    QVERIFY(styles.contains(QStringLiteral("formatCode=\"yyyy-mm-dd hh:mm:ss\"")));
    // Characters that Excel refuses in a sheet name are replaced.
    QVERIFY(workbook.contains(QStringLiteral("name=\"a_b_c\"")));

    Sheets sheets;
    ExcelHelper::read(path, sheets);
    QCOMPARE(sheets.size(), 1);
    // The date comes back as a serial day number: 45063 for 17 May 2023, plus 8.5 / 24 for 08:30,
    // about 45063.354.
    QCOMPARE(sheets.at(0).second.at(1).at(1).toDouble(), 45063.0 + 8.5 / 24);
}

void TestExcelHelper::saveWithoutRowsKeepsAnEmptySheet()
{
    const QString path = m_home.filePath(QStringLiteral("empty.xlsx"));
    ExcelHelper::save(path, qMakePair(QStringLiteral("空表"), Rows()));

    Sheets sheets;
    ExcelHelper::read(path, sheets);
    // A sheet without rows is still listed under its name, with an empty row list; it is not
    // dropped.
    QCOMPARE(sheets.size(), 1);
    QCOMPARE(sheets.at(0).first, QStringLiteral("空表"));
    QVERIFY(sheets.at(0).second.isEmpty());

    Rows rows;
    ExcelHelper::readFirstSheet(path, rows);
    QVERIFY(rows.isEmpty());
}

void TestExcelHelper::readsXlsxOfAnotherWriter()
{
    // The entry put in beforehand shows that reading appends: one earlier sheet and three from the
    // file make the 4 expected below.
    Sheets sheets { qMakePair(QStringLiteral("earlier"), Rows()) };
    ExcelHelper::read(fixture(QStringLiteral("other-tool.xlsx")), sheets);
    QCOMPARE(sheets.size(), 4);
    QCOMPARE(sheets.at(0).first, QStringLiteral("earlier"));

    QCOMPARE(sheets.at(1).first, QStringLiteral("配件"));
    const Rows expected = {
        texts({ QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("数量"), QStringLiteral("单价"),
            QStringLiteral("在库") }),
        { QStringLiteral("A-001"), QStringLiteral("刹车片"), 4.0, 125.5, true },
        { QStringLiteral("A-002"), QStringLiteral("机油滤芯"), 12.0, 38.0, false },
        { QStringLiteral("A-003"), QString(), 0.0, 0.1, QString() },
    };
    QCOMPARE(sheets.at(1).second, expected);
    QCOMPARE(sheets.at(1).second.at(1).at(2).userType(), int(QMetaType::Double));

    // Its empty sheet declares the range A1:A1 but holds no cell.
    QCOMPARE(sheets.at(2).first, QStringLiteral("空表"));
    QVERIFY(sheets.at(2).second.isEmpty());

    // The used range is C3:D5.
    QCOMPARE(sheets.at(3).first, QStringLiteral("Offset"));
    // Row and column 0 of the result are the first used ones, not A1. C3 therefore lands at [0][0]
    // and D5, with 7, at [2][1], while the blank row 4 in between keeps its place.
    QCOMPARE(sheets.at(3).second,
        (Rows { { QStringLiteral("x"), QString() }, { QString(), QString() }, { QString(), 7.0 } }));
}

void TestExcelHelper::readsHandMadeXlsx()
{
    QVERIFY(m_home.writeFile(QStringLiteral("hand.xlsx"), handMadeXlsx()));
    Sheets sheets;
    ExcelHelper::read(m_home.filePath(QStringLiteral("hand.xlsx")), sheets);
    QCOMPARE(sheets.size(), 1);
    QCOMPARE(sheets.at(0).first, QStringLiteral("询价"));
    // Every row has the full width of four values, with QString() in the gaps, and the blank
    // second row is kept. The spaces around the texts are part of the expected values and must not
    // be trimmed.
    const Rows expected = {
        { QStringLiteral(" 刹车片 "), QStringLiteral("机油滤芯"), false, QString() },
        { QString(), QString(), QString(), QString() },
        { QString(), QStringLiteral(" 刹车片 x"), QStringLiteral("#DIV/0!"), QString() },
        { 1500.0, QString(), QStringLiteral("a") + QChar(0) + QStringLiteral("b_x0041_ \r\r"), QString() },
    };
    QCOMPARE(sheets.at(0).second, expected);

    // Every cell as text, cut at a NUL character.
    Rows rows;
    // Start row 3 counts from 1, so the first two rows are skipped, and an empty column list
    // selects all columns. The number 1500.0 turns into "1500", and the text with a NUL after its
    // first letter into "a".
    ExcelHelper::readFirstSheet(m_home.filePath(QStringLiteral("hand.xlsx")), 3, {}, rows);
    QCOMPARE(rows,
        (Rows { texts({ QString(), QStringLiteral(" 刹车片 x"), QStringLiteral("#DIV/0!"), QString() }),
            texts({ QStringLiteral("1500"), QString(), QStringLiteral("a"), QString() }) }));
}

void TestExcelHelper::readFirstXlsxSheet_data()
{
    QTest::addColumn<int>("startRow");
    QTest::addColumn<QList<int>>("columns");
    QTest::addColumn<Rows>("expected");

    const QList<QVariant> header = texts({ QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("数量"),
        QStringLiteral("单价"), QStringLiteral("在库") });
    // The text forms of typed cells: 4.0 becomes "4" without decimals and the bool becomes "true".
    const QList<QVariant> first = texts({ QStringLiteral("A-001"), QStringLiteral("刹车片"), QStringLiteral("4"),
        QStringLiteral("125.5"), QStringLiteral("true") });
    const QList<QVariant> second = texts({ QStringLiteral("A-002"), QStringLiteral("机油滤芯"), QStringLiteral("12"),
        QStringLiteral("38"), QStringLiteral("false") });
    const QList<QVariant> third
        = texts({ QStringLiteral("A-003"), QString(), QStringLiteral("0"), QStringLiteral("0.1"), QString() });

    // The sheet has four rows, the header included. Start rows count from 1, while the column
    // indexes in the rows below count from 0.
    QTest::newRow("whole sheet") << 1 << QList<int>() << Rows { header, first, second, third };
    QTest::newRow("start row 0 reads from row 1") << 0 << QList<int>() << Rows { header, first, second, third };
    QTest::newRow("from row 3") << 3 << QList<int>() << Rows { second, third };
    QTest::newRow("selected columns in their order")
        << 2 << QList<int> { 3, 0 }
        << Rows { texts({ QStringLiteral("125.5"), QStringLiteral("A-001") }),
               texts({ QStringLiteral("38"), QStringLiteral("A-002") }),
               texts({ QStringLiteral("0.1"), QStringLiteral("A-003") }) };
    // Valid columns are 0 to 4. Start row 4 leaves only A-003, whose column 1 is blank, and -1 and
    // 9 give empty texts too: each requested column yields a cell, so the result keeps the
    // requested width.
    QTest::newRow("columns outside the sheet")
        << 4 << QList<int> { -1, 1, 9 } << Rows { texts({ QString(), QString(), QString() }) };
    QTest::newRow("past the last row") << 5 << QList<int>() << Rows();
}

void TestExcelHelper::readFirstXlsxSheet()
{
    QFETCH(int, startRow);
    QFETCH(QList<int>, columns);
    QFETCH(Rows, expected);

    Rows rows;
    ExcelHelper::readFirstSheet(fixture(QStringLiteral("other-tool.xlsx")), startRow, columns, rows);
    QCOMPARE(rows, expected);
    for (const QList<QVariant>& row : qAsConst(rows)) {
        // The type is checked on its own, so the test does not rest on how variants of different
        // types compare.
        for (const QVariant& cell : row)
            QCOMPARE(cell.userType(), int(QMetaType::QString));
    }
}

void TestExcelHelper::readsXlsAsText()
{
    Sheets sheets;
    ExcelHelper::read(fixture(QStringLiteral("parts.xls")), sheets);
    QCOMPARE(sheets.size(), 2);
    QCOMPARE(sheets.at(0).first, QStringLiteral("配件"));
    // Unlike .xlsx, this format gives numbers and the date as texts: 125.5 arrives as "125.5" and
    // the date in year-month-day form. Short rows are filled with empty texts to the sheet's four
    // columns.
    const Rows expected = {
        texts({ QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("数量"), QStringLiteral("单价") }),
        texts({ QStringLiteral("A-001"), QStringLiteral("刹车片"), QStringLiteral("4"), QStringLiteral("125.5") }),
        texts({ QStringLiteral("A-002"), QStringLiteral("机油滤芯"), QStringLiteral("12"), QStringLiteral("0.1") }),
        texts({ QStringLiteral("A-003"), QString(), QStringLiteral("1234567"), QStringLiteral("-2.25") }),
        texts({ QStringLiteral("日期"), QStringLiteral("2023-05-17"), QString(), QString() }),
    };
    QCOMPARE(sheets.at(0).second, expected);
    for (const QList<QVariant>& row : expected) {
        for (const QVariant& cell : row)
            QCOMPARE(cell.userType(), int(QMetaType::QString));
    }
    QCOMPARE(sheets.at(1).first, QStringLiteral("Empty"));
    QVERIFY(sheets.at(1).second.isEmpty());
}

void TestExcelHelper::readFirstXlsSheet_data()
{
    QTest::addColumn<int>("startRow");
    QTest::addColumn<QList<int>>("columns");
    QTest::addColumn<Rows>("expected");

    // The sheet has five rows, so start row 3 drops two and leaves three.
    QTest::newRow("from row 3")
        << 3 << QList<int>()
        << Rows { texts({ QStringLiteral("A-002"), QStringLiteral("机油滤芯"), QStringLiteral("12"),
                      QStringLiteral("0.1") }),
               texts({ QStringLiteral("A-003"), QString(), QStringLiteral("1234567"), QStringLiteral("-2.25") }),
               texts({ QStringLiteral("日期"), QStringLiteral("2023-05-17"), QString(), QString() }) };
    // Columns 0 to 3 exist. Both 4, just past the last, and -1 give empty texts, and the answer
    // follows the order of the request, so column 0 comes last.
    QTest::newRow("columns, one past the last")
        << 4 << QList<int> { 2, 4, -1, 0 }
        << Rows { texts({ QStringLiteral("1234567"), QString(), QString(), QStringLiteral("A-003") }),
               texts({ QString(), QString(), QString(), QStringLiteral("日期") }) };
    QTest::newRow("last row only") << 5 << QList<int> { 1 } << Rows { texts({ QStringLiteral("2023-05-17") }) };
    // Start row 9 asks to drop eight rows of five; the result is empty rather than an error.
    QTest::newRow("more rows dropped than there are") << 9 << QList<int>() << Rows();
}

void TestExcelHelper::readFirstXlsSheet()
{
    QFETCH(int, startRow);
    QFETCH(QList<int>, columns);
    QFETCH(Rows, expected);

    // The row put in beforehand has to survive in front of the result, also in the case that adds
    // no rows.
    Rows rows { texts({ QStringLiteral("kept") }) };
    ExcelHelper::readFirstSheet(fixture(QStringLiteral("parts.xls")), startRow, columns, rows);
    QCOMPARE(rows, Rows { texts({ QStringLiteral("kept") }) } + expected);
}

void TestExcelHelper::pathCaseDecidesTheFormat()
{
    // Upper case still counts as .xlsx.
    Sheets sheets;
    // The double in the third column shows that the .xlsx path was taken, since the .xls path
    // would give the text "4".
    ExcelHelper::read(copyFixture(QStringLiteral("other-tool.xlsx"), QStringLiteral("UPPER.XLSX")), sheets);
    QCOMPARE(sheets.size(), 3);
    QCOMPARE(sheets.at(0).second.at(1).at(2).userType(), int(QMetaType::Double));

    // Anything else is taken for .xls.
    sheets.clear();
    ExcelHelper::read(copyFixture(QStringLiteral("parts.xls"), QStringLiteral("parts.csv")), sheets);
    QCOMPARE(sheets.size(), 2);
    QCOMPARE(sheets.at(0).second.at(1).at(2), QVariant(QStringLiteral("4")));

    sheets.clear();
    // The expected warning has to be announced before the call that causes it. QtTest fails the
    // test if it does not appear.
    QTest::ignoreMessage(QtWarningMsg, "XlsReader: failed to open the requested file!");
    // An .xlsx archive under an .xls name is not recognised by its content; the name alone picks
    // the reader, which then fails.
    ExcelHelper::read(copyFixture(QStringLiteral("other-tool.xlsx"), QStringLiteral("other.xls")), sheets);
    QVERIFY(sheets.isEmpty());
}

void TestExcelHelper::missingFileAppendsNothing()
{
    for (const QString& name : { QStringLiteral("missing.xlsx"), QStringLiteral("missing.xls") }) {
        const QString path = m_home.filePath(name);
        Sheets sheets { qMakePair(QStringLiteral("earlier"), Rows()) };
        ExcelHelper::read(path, sheets);
        QCOMPARE(sheets.size(), 1);

        Rows rows { texts({ QStringLiteral("earlier") }) };
        ExcelHelper::readFirstSheet(path, rows);
        // Runs both forms of readFirstSheet on the same list, so neither may add or remove a row.
        ExcelHelper::readFirstSheet(path, 2, { 0 }, rows);
        QCOMPARE(rows, Rows { texts({ QStringLiteral("earlier") }) });
    }
}

void TestExcelHelper::brokenFilesGiveNoSheets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");

    QByteArray garbage;
    // Produces the same bytes on every run, beginning 7, 138, 13, so a failure can be repeated.
    for (int i = 0; i < 4096; ++i)
        garbage.append(static_cast<char>((i * 131 + 7) & 0xFF));
    QFile xlsx(fixture(QStringLiteral("other-tool.xlsx")));
    QFile xls(fixture(QStringLiteral("parts.xls")));
    QVERIFY(xlsx.open(QIODevice::ReadOnly) && xls.open(QIODevice::ReadOnly));
    const QByteArray xlsxBytes = xlsx.readAll();
    const QByteArray xlsBytes = xls.readAll();

    // A sheet part whose XML ends too early.
    const QByteArray brokenSheet = zipFolder(QStringLiteral("broken-sheet"));

    // A compressed size that no longer fits the archive.
    QByteArray badSize = xlsxBytes;
    // Finds the first record of the central directory. In it the packed size follows 20 bytes: 4
    // of signature, four 2-byte fields, 4 of time and date, and 4 of checksum, the same order as
    // zipEntries writes.
    const int record = badSize.indexOf(QByteArrayLiteral("PK\x01\x02"));
    QVERIFY(record > 0);
    // The value is about 3.6 GiB and would be negative as a signed 32-bit number. Calling data()
    // detaches the copy, so xlsxBytes stays intact for the row that cuts it short.
    qToLittleEndian<quint32>(0xE8000000u, badSize.data() + record + 20);

    QTest::newRow("xlsx: not a zip") << "g.xlsx" << garbage;
    QTest::newRow("xlsx: damaged size field") << "s.xlsx" << badSize;
    QTest::newRow("xlsx: empty file") << "e.xlsx" << QByteArray();
    // A ZIP file has its directory at the end, so the first half lacks it.
    QTest::newRow("xlsx: cut short") << "c.xlsx" << xlsxBytes.left(xlsxBytes.size() / 2);
    QTest::newRow("xlsx: broken sheet xml") << "b.xlsx" << brokenSheet;
    // A row without a number continues from the one before, here 1048576 + 1 = 1048577, which is
    // past the last row an .xlsx sheet can have.
    QTest::newRow("xlsx: row without number after the last row")
        << "r.xlsx" << workbookWithSheet(sheetXml("<row r=\"1048576\"/><row><c t=\"n\"><v>1</v></c></row>"));
    QTest::newRow("xls: not a workbook") << "g.xls" << garbage;
    QTest::newRow("xls: empty file") << "e.xls" << QByteArray();
    QTest::newRow("xls: cut short") << "c.xls" << xlsBytes.left(xlsBytes.size() / 2);
}

void TestExcelHelper::brokenFilesGiveNoSheets()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QVERIFY(m_home.writeFile(name, content));
    const QString path = m_home.filePath(name);
    // Decides which reader is expected, and with it whether the warning is: it is announced for
    // .xls names only.
    const bool xls = !name.endsWith(QLatin1String("xlsx"));

    Sheets sheets;
    if (xls)
        QTest::ignoreMessage(QtWarningMsg, "XlsReader: failed to open the requested file!");
    ExcelHelper::read(path, sheets);
    QVERIFY(sheets.isEmpty());

    Rows rows;
    // One announcement covers one message, so the second read needs its own.
    if (xls)
        QTest::ignoreMessage(QtWarningMsg, "XlsReader: failed to open the requested file!");
    ExcelHelper::readFirstSheet(path, rows);
    QVERIFY(rows.isEmpty());
}

// Each file describes far more than it stores. Cells in A1 and XFD1048576, for instance, span
// 16384 x 1048576 = 17,179,869,184 cells. The error column holds a fragment of the message, which
// ties each file to the limit it should hit.
void TestExcelHelper::hostileFilesStayBounded_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");

    // Two cells in opposite corners: the used range is the whole sheet.
    QTest::newRow("xlsx: cells in A1 and XFD1048576")
        << "corners.xlsx"
        << workbookWithSheet(sheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                      "<row r=\"1048576\"><c r=\"XFD1048576\"><v>2</v></c></row>"))
        << "more than 2000000 cells";

    // A sheet part that unpacks to far more than its headers claim.
    QByteArray bomb = sheetXml(QByteArray());
    // Spaces between elements keep the XML well-formed, so the size is the only thing wrong with
    // the part, and 300 MiB of them deflate to a small fraction.
    bomb.insert(bomb.indexOf("</sheetData>"), QByteArray(300 * 1024 * 1024, ' '));
    // The headers claim 1000 bytes, so a check of the claimed size alone would let the part
    // through; the limit has to hold while unpacking.
    QTest::newRow("xlsx: part unpacks past the limit")
        << "bomb.xlsx" << workbookWithSheet(bomb, 1000) << "unpacks to more than";
    // The table keeps only the packed workbook, so the 300 MiB can be released before the next row
    // is built.
    bomb.clear();

    // One shared text of 4 Mi characters in ten cells: a few KiB of file,
    // 40 Mi characters in every answer made of the cells.
    QByteArray strings = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>"
        + QByteArray(4 * 1024 * 1024, 'x') + "</t></si></sst>";
    QByteArray cells = "<row r=\"1\">";
    // Every cell refers to shared string 0, so ten cells from A1 to J1 repeat the one long text.
    for (char column = 'A'; column <= 'J'; ++column)
        cells += "<c r=\"" + QByteArray(1, column) + "1\" t=\"s\"><v>0</v></c>";
    cells += "</row>";
    QTest::newRow("xlsx: one long shared text in many cells")
        << "shared.xlsx" << workbookWithSheet(sheetXml(cells), -1, strings) << "characters of text";
    strings.clear();

    // An .xls sheet whose dimensions claim 65,536 rows of 100 columns.
    QFile xls(fixture(QStringLiteral("parts.xls")));
    QVERIFY(xls.open(QIODevice::ReadOnly));
    QByteArray tall = xls.readAll();
    // Locates the record holding the sheet's claimed dimensions by its first four bytes. Counted
    // from there, the row bound is the 32-bit value at 8 and the column bound the 16-bit value at
    // 14; 65536 x 100 gives 6,553,600 cells.
    const int dimensions = tall.indexOf(QByteArrayLiteral("\x00\x02\x0e\x00"));
    QVERIFY(dimensions > 0);
    qToLittleEndian<quint32>(65536u, tall.data() + dimensions + 8);
    qToLittleEndian<quint16>(100u, tall.data() + dimensions + 14);
    QTest::newRow("xls: 6.5 million cells") << "tall.xls" << tall << "larger than may be read";
}

void TestExcelHelper::hostileFilesStayBounded()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    QVERIFY(m_home.writeFile(name, content));
    content.clear();
    const QString path = m_home.filePath(name);

    Sheets sheets;
    QString why;
    // A refused file has to return false, leave the list untouched and give the reason, not
    // deliver the part that fits within the limit.
    QVERIFY(!ExcelHelper::read(path, sheets, &why));
    QVERIFY(sheets.isEmpty());
    QVERIFY2(why.contains(error), qPrintable(why));

    Rows rows;
    // Cleared so that the check below cannot pass on the message left by the first call.
    why.clear();
    QVERIFY(!ExcelHelper::readFirstSheet(path, 1, {}, rows, &why));
    QVERIFY(rows.isEmpty());
    QVERIFY2(why.contains(error), qPrintable(why));
}

void TestExcelHelper::xlsReaderFailuresLeaveTheCallerRunning_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("error");

    // An empty program name keeps the configured reader, so this row tests the file and the next
    // one tests the program.
    QTest::newRow("damaged file") << "damaged.xls" << QString() << "the file is damaged";
    QTest::newRow("no reader program") << "parts.xls"
                                       << "/nonexistent/xlsreader"
                                       << "cannot be started";
}

void TestExcelHelper::xlsReaderFailuresLeaveTheCallerRunning()
{
    QFETCH(QString, file);
    QFETCH(QString, program);
    QFETCH(QString, error);
    // Has to come before the setting is changed, since it remembers the value it finds.
    ReaderProgramGuard guard;
    if (!program.isEmpty())
        ExcelHelper::setXlsReaderProgram(program);

    Sheets sheets;
    QString why;
    QVERIFY(!ExcelHelper::read(copyFixture(file, QStringLiteral("in.xls")), sheets, &why));
    QVERIFY(sheets.isEmpty());
    QVERIFY2(why.contains(error), qPrintable(why));

    // Still here, and the next good file reads as before.
    ExcelHelper::setXlsReaderProgram(guard.saved);
    // The reader was set back just above, so this read uses the working program in both data rows.
    // The list was still empty, so the 2 sheets come from this file.
    QVERIFY(ExcelHelper::read(fixture(QStringLiteral("parts.xls")), sheets, &why));
    QCOMPARE(sheets.size(), 2);
}

void TestExcelHelper::saveCutsOverlongTexts()
{
    const QString path = m_home.filePath(QStringLiteral("long.xlsx"));
    const QString longText = QString(40000, QLatin1Char('x'));
    // A surrogate pair straddling the limit is not split.
    const QString straddling = QString(ExcelHelper::kMaxCellText - 1, QLatin1Char('y')) + QStringLiteral("😀z");
    // Holds one text well over the limit, one that crosses it inside a character, and a short one
    // behind them to show that later rows are unaffected.
    const Rows rows = {
        texts({ QStringLiteral("编号"), QStringLiteral("备注") }),
        texts({ QStringLiteral("A-001"), longText }),
        texts({ QStringLiteral("A-002"), straddling }),
        texts({ QStringLiteral("A-003"), QStringLiteral("短") }),
    };
    const ExcelHelper::SaveResult result = ExcelHelper::save(path, qMakePair(QStringLiteral("报价单"), rows));
    // Cutting a text does not count as a failure; it is reported separately in cutCells.
    QVERIFY2(result.ok, qPrintable(result.error));
    // The pairs are row and column, both counted from 0 with the header as row 0, so { 2, 1 } is
    // the text next to A-002.
    QCOMPARE(result.cutCells, (QList<QPair<int, int>> { { 1, 1 }, { 2, 1 } }));

    Sheets sheets;
    QVERIFY(ExcelHelper::read(path, sheets));
    const Rows& read = sheets.at(0).second;
    QCOMPARE(read.size(), 4);
    QCOMPARE(read.at(1).at(1).toString(), longText.left(ExcelHelper::kMaxCellText));
    // The emoji takes two UTF-16 units, the first being the last that fits. Cutting exactly at the
    // limit would leave half a pair, so the text ends one unit earlier, with only the y
    // characters.
    QCOMPARE(read.at(2).at(1).toString(), straddling.left(ExcelHelper::kMaxCellText - 1));
    QCOMPARE(read.at(3), rows.at(3));
}

void TestExcelHelper::saveReportsAFailedWrite()
{
    // The target's folders do not exist and save does not create them, so the write has to fail
    // and be reported in the result.
    const ExcelHelper::SaveResult result = ExcelHelper::save(m_home.filePath(QStringLiteral("no/such/folder/x.xlsx")),
        qMakePair(QStringLiteral("S"), Rows { texts({ "a" }) }));
    QVERIFY(!result.ok);
    QVERIFY(!result.error.isEmpty());
}

// Runs with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestExcelHelper)
#include "tst_excelhelper.moc"
