#include "XlsxReader.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QXmlStreamReader>
#include <QtEndian>
#include <QtGui/private/qzipreader_p.h>

#include <algorithm>
#include <limits>

namespace {

constexpr auto kMaxRow = 1048576;
constexpr auto kMaxColumn = 16384;
// QZipReader keeps an entry in one QByteArray and grows its buffer by
// doubling; past this size the doubling overflows and never ends.
constexpr quint32 kMaxEntrySize = 1u << 30;
constexpr int kEndRecordSize = 22;
constexpr int kDirectoryRecordSize = 46;
constexpr int kLocalHeaderSize = 30;

quint32 le32(const char* p)
{
    return qFromLittleEndian<quint32>(p);
}

quint16 le16(const char* p)
{
    return qFromLittleEndian<quint16>(p);
}

// Checks the archive's central directory before QZipReader trusts it: a
// damaged size field makes QZipReader::fileData loop for ever.
bool hasSaneDirectory(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 fileSize = file.size();
    if (fileSize < kEndRecordSize || fileSize > std::numeric_limits<qint32>::max())
        return false;

    // The end record sits in the last 22 bytes plus at most a 64 KiB comment.
    const qint64 tailSize = qMin<qint64>(fileSize, kEndRecordSize + 0xFFFF);
    file.seek(fileSize - tailSize);
    const QByteArray tail = file.read(tailSize);
    const int end = tail.lastIndexOf(QByteArrayLiteral("PK\x05\x06"));
    if (end < 0 || end + kEndRecordSize > tail.size())
        return false;
    const quint16 entries = le16(tail.constData() + end + 10);
    const quint32 directorySize = le32(tail.constData() + end + 12);
    const quint32 directoryOffset = le32(tail.constData() + end + 16);
    if (quint64(directoryOffset) + directorySize > quint64(fileSize))
        return false;

    file.seek(directoryOffset);
    const QByteArray directory = file.read(directorySize);
    int pos = 0;
    for (int i = 0; i < entries; ++i) {
        if (pos + kDirectoryRecordSize > directory.size())
            return false;
        const char* record = directory.constData() + pos;
        if (le32(record) != 0x02014b50)
            return false;
        const quint32 compressedSize = le32(record + 20);
        const quint32 size = le32(record + 24);
        const quint32 localOffset = le32(record + 42);
        if (size >= kMaxEntrySize || quint64(localOffset) + kLocalHeaderSize > quint64(fileSize))
            return false;
        // QZipReader inflates as many bytes as the directory names, whether
        // or not the file holds them.
        file.seek(localOffset);
        const QByteArray local = file.read(kLocalHeaderSize);
        if (local.size() != kLocalHeaderSize || le32(local.constData()) != 0x04034b50)
            return false;
        const quint64 dataStart
            = quint64(localOffset) + kLocalHeaderSize + le16(local.constData() + 26) + le16(local.constData() + 28);
        if (dataStart + compressedSize > quint64(fileSize))
            return false;
        pos += kDirectoryRecordSize + le16(record + 28) + le16(record + 30) + le16(record + 32);
    }
    return true;
}

// Relationship targets are relative to the folder of the part that owns them,
// or absolute from the package root when they start with "/".
QString resolveTarget(const QString& ownerPart, const QString& target)
{
    if (target.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(target.mid(1));
    const int slash = ownerPart.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : ownerPart.left(slash + 1);
    return QDir::cleanPath(folder + target);
}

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
        if (text.at(i) == QLatin1Char('_') && i + 6 < text.size() && text.at(i + 1) == QLatin1Char('x')
            && text.at(i + 6) == QLatin1Char('_')) {
            const QStringRef digits = text.midRef(i + 2, 4);
            bool ok = std::all_of(digits.begin(), digits.end(), [](QChar c) {
                return c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
            });
            const ushort code = ok ? digits.toUShort(&ok, 16) : 0;
            if (ok) {
                decoded.append(QChar(code));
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
    if (i == 0 || !ok || r < 1 || r > kMaxRow || ref.at(i) == QLatin1Char('+'))
        return false;
    row = r;
    column = col;
    return true;
}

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
{
    if (!hasSaneDirectory(path))
        return;
    m_zip = std::make_unique<QZipReader>(path);
    m_open = m_zip->isReadable() && m_zip->status() == QZipReader::NoError && load();
}

XlsxReader::~XlsxReader() = default;

QByteArray XlsxReader::part(const QString& name) const
{
    return m_zip->fileData(name);
}

bool XlsxReader::load()
{
    QHash<QString, Relationship> packageRels;
    if (!parseRelationships(part(QStringLiteral("_rels/.rels")), packageRels))
        return false;
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    for (const Relationship& rel : qAsConst(packageRels)) {
        if (rel.type.endsWith(QLatin1String("/officeDocument"))) {
            workbookPart = resolveTarget(QString(), rel.target);
            break;
        }
    }

    const QByteArray workbookXml = part(workbookPart);
    if (workbookXml.isEmpty())
        return false;
    QHash<QString, Relationship> workbookRels;
    if (!parseRelationships(part(relsPartOf(workbookPart)), workbookRels))
        return false;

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
        const Relationship rel = workbookRels.value(relId);
        m_names.append(attributes.value(QLatin1String("name")).toString());
        m_sheetParts.append(
            rel.type.endsWith(QLatin1String("/worksheet")) ? resolveTarget(workbookPart, rel.target) : QString());
    }
    if (reader.hasError())
        return false;

    for (const Relationship& rel : qAsConst(workbookRels)) {
        if (!rel.type.endsWith(QLatin1String("/sharedStrings")))
            continue;
        QXmlStreamReader strings(part(resolveTarget(workbookPart, rel.target)));
        while (!strings.atEnd()) {
            if (strings.readNext() == QXmlStreamReader::StartElement && strings.name() == QLatin1String("si"))
                m_sharedStrings.append(readStringItem(strings));
        }
        if (strings.hasError())
            return false;
        break;
    }
    return true;
}

bool XlsxReader::readSheet(int index, XlsxSheet& sheet) const
{
    if (!m_open || index < 0 || index >= m_names.size())
        return false;
    sheet = XlsxSheet();
    sheet.name = m_names.at(index);
    const QString partName = m_sheetParts.at(index);
    if (partName.isEmpty())
        return true; // a chart sheet or a sheet without a part has no cells

    QXmlStreamReader reader(part(partName));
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
            if (!r.isEmpty() && (!ok || number < 1 || number > kMaxRow)) {
                reader.raiseError(QStringLiteral("bad row reference"));
                break;
            }
            row = r.isEmpty() ? row + 1 : number;
            column = 0;
        } else if (name == QLatin1String("c")) {
            const QXmlStreamAttributes attributes = reader.attributes();
            const QStringRef ref = attributes.value(QLatin1String("r"));
            if (ref.isEmpty()) {
                row = qMax(row, 1);
                ++column;
            } else if (!parseReference(ref, row, column)) {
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
            sheet.cells.insert(
                qMakePair(row, column), cellValue(QStringRef(&type), raw, hasValue, inlineText, m_sharedStrings));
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
    return !reader.hasError();
}
