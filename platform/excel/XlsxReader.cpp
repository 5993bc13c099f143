/*
 * Opens an .xlsx package through ZipArchive and reads its XML parts with a streaming parser.
 * Opening follows the package's relationships to the workbook, lists the sheets with the part each
 * one lives in, and loads the shared texts; cells are parsed only when readSheet asks for a sheet.
 * The shared texts must be loaded by then, because cells refer to them by position. Archive and
 * XML failures both end up in m_error, and m_partFailed tells the first kind from the second.
 */
#include "XlsxReader.h"

#include <QByteArray>
#include <QDir>
#include <QXmlStreamReader>

#include <algorithm>

#include "SpreadsheetLimits.h"
#include "ZipArchive.h"

namespace {

// The format's sheet size, 2^20 rows by 2^14 columns (the last column is XFD). Positions beyond it
// are treated as broken XML.
constexpr auto kMaxRow = 1048576;
constexpr auto kMaxColumn = 16384;

// Relationship targets are relative to the folder of the part that owns them,
// or absolute from the package root when they start with "/".
QString resolveTarget(const QString& ownerPart, const QString& target)
{
    // Archive entry names have no leading slash, so it is dropped here.
    if (target.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(target.mid(1));
    // "worksheets/sheet1.xml" owned by "xl/workbook.xml" gives "xl/worksheets/sheet1.xml".
    // cleanPath also folds "../" steps, so that the result can match an entry name.
    const int slash = ownerPart.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : ownerPart.left(slash + 1);
    return QDir::cleanPath(folder + target);
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". Without a slash lastIndexOf gives -1,
// left(0) is empty and the result starts with "_rels/".
QString relsPartOf(const QString& part)
{
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// Texts escape characters that XML cannot hold as "_xHHHH_" ("_x005F_" is
// the underscore itself, so "_x005F_x0041_" stays "_x0041_").
QString decodeEscapes(const QString& text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString decoded;
    decoded.reserve(text.size());
    int i = 0;
    while (i < text.size()) {
        // An escape is seven characters long, so its closing underscore at i + 6 must still lie
        // inside the text.
        if (text.at(i) == QLatin1Char('_') && i + 6 < text.size() && text.at(i + 1) == QLatin1Char('x')
            && text.at(i + 6) == QLatin1Char('_')) {
            const QStringRef digits = text.midRef(i + 2, 4);
            // The digits are checked one by one because toUShort alone would also accept a sign or
            // a "0x" prefix.
            bool ok = std::all_of(digits.begin(), digits.end(), [](QChar c) {
                return c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
            });
            const ushort code = ok ? digits.toUShort(&ok, 16) : 0;
            if (ok) {
                decoded.append(QChar(code));
                // Skips the closing underscore too, so it cannot open another escape. That is why
                // "_x005F_x0041_" yields an underscore followed by the plain text "x0041_".
                i += 7;
                continue;
            }
        }
        decoded.append(text.at(i));
        ++i;
    }
    return decoded;
}

struct Relationship
{
    QString type;
    QString target;
};

// Relationships of a part by id; false when the XML is broken.
bool parseRelationships(const QByteArray& xml, QHash<QString, Relationship>& rels)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("Relationship")) {
            const QXmlStreamAttributes attributes = reader.attributes();
            // An external target lies outside the package, so it can never name a part to read.
            if (attributes.value(QLatin1String("TargetMode")) == QLatin1String("External"))
                continue;
            rels.insert(attributes.value(QLatin1String("Id")).toString(),
                { attributes.value(QLatin1String("Type")).toString(),
                    attributes.value(QLatin1String("Target")).toString() });
        }
    }
    return !reader.hasError();
}

// The text of a string item (<si> or <is>): every <t>, rich-text runs
// included, without the phonetic guides.
QString readStringItem(QXmlStreamReader& reader)
{
    QString text;
    // The caller has the reader on the opening tag, and the loop stops at the matching end tag.
    // The name is copied because the reader's own reference is no longer valid after the next
    // readNext.
    const QString endName = reader.name().toString();
    int phoneticDepth = 0;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (reader.name() == QLatin1String("rPh"))
                ++phoneticDepth;
            else if (reader.name() == QLatin1String("t") && phoneticDepth == 0)
                text += decodeEscapes(reader.readElementText(QXmlStreamReader::IncludeChildElements));
        } else if (token == QXmlStreamReader::EndElement) {
            if (reader.name() == QLatin1String("rPh"))
                --phoneticDepth;
            else if (reader.name() == endName)
                break;
        }
    }
    return text;
}

// "AB12" → (12, 28); false for anything else or a cell outside a sheet.
bool parseReference(const QStringRef& ref, int& row, int& column)
{
    // Letters are digits of a base-26 number without a zero: "AB" is 1 * 26 + 2 = 28. Checking the
    // limit after each letter also keeps a long run of letters from overflowing the int. The
    // outputs are written only once the whole reference has passed.
    int i = 0;
    int col = 0;
    while (i < ref.size() && ref.at(i).isLetter()) {
        const QChar c = ref.at(i).toUpper();
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            return false;
        col = col * 26 + (c.unicode() - 'A' + 1);
        if (col > kMaxColumn)
            return false;
        ++i;
    }
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    // toInt would accept "+12", hence the test for the sign. It comes last because only a
    // successful toInt proves that a character exists at position i.
    if (i == 0 || !ok || r < 1 || r > kMaxRow || ref.at(i) == QLatin1Char('+'))
        return false;
    row = r;
    column = col;
    return true;
}

// Turns a cell's type attribute and raw text into a value. Inline texts are handled first, as they
// come without a value element and would otherwise count as blank. A shared-text index outside the
// table gives an empty text: with 3 texts, index 3 is already too high. A number that does not
// parse falls through to the end and stays text.
QVariant cellValue(const QStringRef& type, const QString& raw, bool hasValue, const QString& inlineText,
    const QStringList& sharedStrings)
{
    if (type == QLatin1String("inlineStr"))
        return inlineText;
    if (!hasValue)
        return QVariant();
    if (type == QLatin1String("s")) {
        bool ok = false;
        const int index = raw.trimmed().toInt(&ok);
        return ok && index >= 0 && index < sharedStrings.size() ? sharedStrings.at(index) : QString();
    }
    if (type == QLatin1String("b")) {
        const QString flag = raw.trimmed();
        return flag == QLatin1String("1") || flag.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    }
    if (type.isEmpty() || type == QLatin1String("n")) {
        bool ok = false;
        const double number = raw.trimmed().toDouble(&ok);
        if (ok)
            return number;
    }
    if (type == QLatin1String("str"))
        return decodeEscapes(raw);
    // Errors ("e"), dates ("d") and unreadable numbers.
    return raw;
}

} // namespace

XlsxReader::XlsxReader(const QString& path)
    : m_zip(std::make_unique<ZipArchive>(path))
{
    if (!m_zip->isOpen()) {
        m_error = m_zip->errorString();
        return;
    }
    m_open = load();
}

XlsxReader::~XlsxReader() = default;

// A missing part gives empty data without raising m_partFailed, so callers can tell it from a
// damaged one. The flag is only ever raised here, never lowered: load stops at the first failure,
// and readSheet lowers it before it reads.
QByteArray XlsxReader::part(const QString& name) const
{
    QByteArray data;
    QString error;
    if (!m_zip->read(name, SpreadsheetLimits::kMaxPartBytes, data, &error)) {
        m_error = error;
        m_partFailed = true;
    }
    return data;
}

// Returns false so that callers can report and leave in one statement. A message already set by a
// failed archive read is kept, being nearer to the cause.
bool XlsxReader::fail(QXmlStreamReader& reader, const QString& partName) const
{
    if (m_partFailed)
        return false;
    m_error = QStringLiteral("the part %1 is no readable XML: %2").arg(partName, reader.errorString());
    return false;
}

bool XlsxReader::load()
{
    QHash<QString, Relationship> packageRels;
    const QByteArray packageXml = part(QStringLiteral("_rels/.rels"));
    if (m_partFailed || !parseRelationships(packageXml, packageRels)) {
        if (!m_partFailed)
            m_error = QStringLiteral("the package's relationships are no readable XML");
        return false;
    }
    // The usual place, used when the package's relationships name no main document.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    for (const Relationship& rel : qAsConst(packageRels)) {
        if (rel.type.endsWith(QLatin1String("/officeDocument"))) {
            workbookPart = resolveTarget(QString(), rel.target);
            break;
        }
    }

    const QByteArray workbookXml = part(workbookPart);
    // Empty data covers both a missing part and a failed read; only the first still needs a
    // message.
    if (workbookXml.isEmpty()) {
        if (!m_partFailed)
            m_error = QStringLiteral("the file holds no workbook");
        return false;
    }
    QHash<QString, Relationship> workbookRels;
    const QByteArray relsXml = part(relsPartOf(workbookPart));
    if (m_partFailed || !parseRelationships(relsXml, workbookRels)) {
        if (!m_partFailed)
            m_error = QStringLiteral("the workbook's relationships are no readable XML");
        return false;
    }

    QXmlStreamReader reader(workbookXml);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("sheet"))
            continue;
        QString relId;
        const QXmlStreamAttributes attributes = reader.attributes();
        for (const QXmlStreamAttribute& attribute : attributes) {
            // r:id, whichever prefix the relationships namespace was given.
            if (attribute.name() == QLatin1String("id") && !attribute.namespaceUri().isEmpty())
                relId = attribute.value().toString();
        }
        // An unknown id gives an empty relationship, which fails the type test below and leaves an
        // empty part name. Name and part are appended together, so one index serves both lists.
        const Relationship rel = workbookRels.value(relId);
        m_names.append(attributes.value(QLatin1String("name")).toString());
        m_sheetParts.append(
            rel.type.endsWith(QLatin1String("/worksheet")) ? resolveTarget(workbookPart, rel.target) : QString());
    }
    if (reader.hasError())
        return fail(reader, workbookPart);

    for (const Relationship& rel : qAsConst(workbookRels)) {
        if (!rel.type.endsWith(QLatin1String("/sharedStrings")))
            continue;
        const QString stringsPart = resolveTarget(workbookPart, rel.target);
        QXmlStreamReader strings(part(stringsPart));
        if (m_partFailed)
            return false;
        while (!strings.atEnd()) {
            if (strings.readNext() != QXmlStreamReader::StartElement || strings.name() != QLatin1String("si"))
                continue;
            // Tested before the append, so the table never grows past the limit.
            if (m_sharedStrings.size() >= SpreadsheetLimits::kMaxSharedStrings) {
                m_error = QStringLiteral("the workbook has more than %1 shared texts")
                              .arg(SpreadsheetLimits::kMaxSharedStrings);
                return false;
            }
            // Empty items are appended too: cells refer to texts by position, and leaving one out
            // would shift the texts after it.
            m_sharedStrings.append(readStringItem(strings));
        }
        if (strings.hasError())
            return fail(strings, stringsPart);
        break;
    }
    return true;
}

bool XlsxReader::readSheet(int index, XlsxSheet& sheet) const
{
    if (!m_open || index < 0 || index >= m_names.size())
        return false;
    // Drops what an earlier call left in the caller's sheet. After a failure further down, the
    // sheet may hold the cells read so far.
    sheet = XlsxSheet();
    sheet.name = m_names.at(index);
    const QString partName = m_sheetParts.at(index);
    if (partName.isEmpty())
        return true; // a chart sheet or a sheet without a part has no cells

    // A damaged part in an earlier call must not make this sheet fail as well.
    m_partFailed = false;
    QXmlStreamReader reader(part(partName));
    if (m_partFailed)
        return false;
    int row = 0;
    int column = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringRef name = reader.name();
        if (name == QLatin1String("row")) {
            // Rows and cells may leave out their reference and then follow the previous one.
            const QStringRef r = reader.attributes().value(QLatin1String("r"));
            bool ok = false;
            const int number = r.toInt(&ok);
            // toInt also fails on an empty text, so only a reference that is present can be bad.
            if (!r.isEmpty() && (!ok || number < 1)) {
                reader.raiseError(QStringLiteral("bad row reference"));
                break;
            }
            // After a row numbered 5, a row without a number is row 6.
            row = r.isEmpty() ? row + 1 : number;
            // Also a row without its number after the last one.
            if (row > kMaxRow) {
                reader.raiseError(QStringLiteral("bad row reference"));
                break;
            }
            // Counting starts anew, so a first cell without a reference lands in column 1.
            column = 0;
        } else if (name == QLatin1String("c")) {
            const QXmlStreamAttributes attributes = reader.attributes();
            const QStringRef ref = attributes.value(QLatin1String("r"));
            if (ref.isEmpty()) {
                // A cell met before any row element is placed in row 1.
                row = qMax(row, 1);
                ++column;
            } else if (!parseReference(ref, row, column)) {
                // parseReference has set both row and column when it succeeds, so a cell's own
                // reference overrides its row's number, and later cells without one continue from
                // there. The raised error is what makes hasError report the failure after the
                // loop.
                reader.raiseError(QStringLiteral("bad cell reference"));
                break;
            }
            if (column > kMaxColumn) {
                reader.raiseError(QStringLiteral("bad cell reference"));
                break;
            }
            const QString type = attributes.value(QLatin1String("t")).toString();
            QString raw;
            QString inlineText;
            bool hasValue = false;
            // Consumes everything up to the cell's end tag. Formula elements are passed over, so a
            // formula cell yields the result stored beside it.
            while (!reader.atEnd()) {
                const auto token = reader.readNext();
                if (token == QXmlStreamReader::EndElement && reader.name() == QLatin1String("c"))
                    break;
                if (token != QXmlStreamReader::StartElement)
                    continue;
                if (reader.name() == QLatin1String("v")) {
                    raw = reader.readElementText();
                    hasValue = true;
                } else if (reader.name() == QLatin1String("is")) {
                    inlineText = readStringItem(reader);
                }
            }
            const auto key = qMakePair(row, column);
            // A repeated reference replaces the earlier value and adds no cell, so it is still
            // accepted when the sheet is full.
            if (sheet.cells.size() >= SpreadsheetLimits::kMaxCells && !sheet.cells.contains(key)) {
                m_error = QStringLiteral("the sheet \"%1\" has more than %2 cells")
                              .arg(sheet.name)
                              .arg(SpreadsheetLimits::kMaxCells);
                return false;
            }
            // Blank cells are stored as well and therefore widen the used range below.
            sheet.cells.insert(key, cellValue(QStringRef(&type), raw, hasValue, inlineText, m_sharedStrings));
            // The first cell sets all four bounds, as their initial zeros would otherwise hold the
            // minimum at 0. Cells B2 and D5 together give rows 2 to 5 and columns 2 to 4.
            if (sheet.cells.size() == 1) {
                sheet.firstRow = sheet.lastRow = row;
                sheet.firstColumn = sheet.lastColumn = column;
            } else {
                sheet.firstRow = qMin(sheet.firstRow, row);
                sheet.lastRow = qMax(sheet.lastRow, row);
                sheet.firstColumn = qMin(sheet.firstColumn, column);
                sheet.lastColumn = qMax(sheet.lastColumn, column);
            }
        }
    }
    // Covers broken XML as well as the bad references raised above.
    if (reader.hasError())
        return fail(reader, partName);
    return true;
}
