#include "ZipArchive.h"

#include <QtEndian>

#include <zlib.h>

#include <limits>

namespace {

constexpr int kEndRecordSize = 22;
constexpr int kDirectoryRecordSize = 46;
constexpr int kLocalHeaderSize = 30;
constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint32 kDirectorySignature = 0x02014b50;
constexpr quint32 kLocalSignature = 0x04034b50;
constexpr quint16 kStored = 0;
constexpr quint16 kDeflated = 8;
constexpr qint64 kChunk = 64 * 1024;

quint32 le32(const char* p)
{
    return qFromLittleEndian<quint32>(p);
}

quint16 le16(const char* p)
{
    return qFromLittleEndian<quint16>(p);
}

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

ZipArchive::ZipArchive(const QString& path)
    : m_file(path)
{
    m_open = load();
}

bool ZipArchive::load()
{
    if (!m_file.open(QIODevice::ReadOnly))
        return fail(&m_error, QStringLiteral("the file cannot be opened"));
    const qint64 fileSize = m_file.size();
    if (fileSize < kEndRecordSize || fileSize > std::numeric_limits<quint32>::max())
        return fail(&m_error, QStringLiteral("the file is no zip archive"));

    // The end record sits in the last 22 bytes plus at most a 64 KiB comment.
    const qint64 tailSize = qMin<qint64>(fileSize, kEndRecordSize + 0xFFFF);
    m_file.seek(fileSize - tailSize);
    const QByteArray tail = m_file.read(tailSize);
    const int end = tail.lastIndexOf(QByteArrayLiteral("PK\x05\x06"));
    if (end < 0 || end + kEndRecordSize > tail.size() || le32(tail.constData() + end) != kEndSignature)
        return fail(&m_error, QStringLiteral("the file is no zip archive"));
    const quint16 entries = le16(tail.constData() + end + 10);
    // Archives split over several disks are not read.
    if (le16(tail.constData() + end + 4) != 0 || le16(tail.constData() + end + 6) != 0
        || le16(tail.constData() + end + 8) != entries)
        return fail(&m_error, QStringLiteral("the archive's directory is damaged"));
    const quint32 directorySize = le32(tail.constData() + end + 12);
    const quint32 directoryOffset = le32(tail.constData() + end + 16);
    if (quint64(directoryOffset) + directorySize > quint64(fileSize))
        return fail(&m_error, QStringLiteral("the archive's directory is damaged"));

    m_file.seek(directoryOffset);
    const QByteArray directory = m_file.read(directorySize);
    int pos = 0;
    for (int i = 0; i < entries; ++i) {
        if (pos + kDirectoryRecordSize > directory.size())
            return fail(&m_error, QStringLiteral("the archive's directory is damaged"));
        const char* record = directory.constData() + pos;
        if (le32(record) != kDirectorySignature)
            return fail(&m_error, QStringLiteral("the archive's directory is damaged"));
        const quint16 flags = le16(record + 8);
        const quint16 method = le16(record + 10);
        const quint32 compressedSize = le32(record + 20);
        const quint16 nameLength = le16(record + 28);
        const quint16 extraLength = le16(record + 30);
        const quint16 commentLength = le16(record + 32);
        const quint32 externalAttributes = le32(record + 38);
        const quint32 localOffset = le32(record + 42);
        const int next = pos + kDirectoryRecordSize + nameLength + extraLength + commentLength;
        if (next > directory.size())
            return fail(&m_error, QStringLiteral("the archive's directory is damaged"));
        const QString name = QString::fromUtf8(record + kDirectoryRecordSize, nameLength);

        // The entry's data must lie inside the file, behind its local header.
        if (quint64(localOffset) + kLocalHeaderSize > quint64(fileSize))
            return fail(&m_error, QStringLiteral("the archive's directory is damaged"));
        m_file.seek(localOffset);
        const QByteArray local = m_file.read(kLocalHeaderSize);
        if (local.size() != kLocalHeaderSize || le32(local.constData()) != kLocalSignature)
            return fail(&m_error, QStringLiteral("the archive's directory is damaged"));
        Entry entry;
        entry.method = method;
        entry.compressedSize = compressedSize;
        entry.size = le32(record + 24);
        entry.dataOffset
            = quint64(localOffset) + kLocalHeaderSize + le16(local.constData() + 26) + le16(local.constData() + 28);
        if (entry.dataOffset + compressedSize > quint64(fileSize))
            return fail(&m_error, QStringLiteral("the archive's directory is damaged"));
        if (!m_entries.contains(name))
            m_entries.insert(name, entry);
        EntryInfo info;
        info.name = name;
        info.isDir = name.endsWith(QLatin1Char('/'));
        info.isSymLink = ((externalAttributes >> 16) & 0170000) == 0120000;
        info.isEncrypted = flags & 1;
        m_list.append(info);
        pos = next;
    }
    return true;
}

bool ZipArchive::read(const QString& name, qint64 maxSize, QByteArray& data, QString* error) const
{
    data.clear();
    const auto it = m_entries.constFind(name);
    if (!m_open || it == m_entries.cend())
        return true;
    const Entry& entry = it.value();
    if (!m_file.seek(qint64(entry.dataOffset)))
        return fail(error, QStringLiteral("the archive cannot be read"));

    if (entry.method == kStored) {
        if (entry.compressedSize != entry.size)
            return fail(error, QStringLiteral("the part %1 is damaged").arg(name));
        if (entry.compressedSize > maxSize)
            return fail(error, QStringLiteral("the part %1 is larger than %2 bytes").arg(name).arg(maxSize));
        data = m_file.read(entry.compressedSize);
        if (data.size() != qint64(entry.compressedSize))
            return fail(error, QStringLiteral("the archive cannot be read"));
        return true;
    }
    if (entry.method != kDeflated)
        return fail(error, QStringLiteral("the part %1 is packed in an unknown way").arg(name));

    // The size fields are not trusted: the bytes that really come out count.
    z_stream stream {};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return fail(error, QStringLiteral("the archive cannot be unpacked"));
    QByteArray in;
    QByteArray out(int(kChunk), Qt::Uninitialized);
    qint64 left = entry.compressedSize;
    int rc = Z_OK;
    bool ok = true;
    while (rc != Z_STREAM_END) {
        if (stream.avail_in == 0) {
            if (left == 0) {
                ok = fail(error, QStringLiteral("the part %1 is damaged").arg(name));
                break;
            }
            in = m_file.read(qMin(left, kChunk));
            if (in.isEmpty()) {
                ok = fail(error, QStringLiteral("the archive cannot be read"));
                break;
            }
            left -= in.size();
            stream.next_in = reinterpret_cast<Bytef*>(in.data());
            stream.avail_in = uInt(in.size());
        }
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = uInt(out.size());
        rc = inflate(&stream, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            ok = fail(error, QStringLiteral("the part %1 is damaged").arg(name));
            break;
        }
        const qint64 produced = out.size() - qint64(stream.avail_out);
        if (rc == Z_BUF_ERROR && produced == 0 && stream.avail_in > 0) {
            ok = fail(error, QStringLiteral("the part %1 is damaged").arg(name));
            break;
        }
        if (data.size() + produced > maxSize) {
            ok = fail(error, QStringLiteral("the part %1 unpacks to more than %2 bytes").arg(name).arg(maxSize));
            break;
        }
        data.append(out.constData(), int(produced));
    }
    inflateEnd(&stream);
    // What came out must be what the directory declares; anything else is a
    // damaged or forged entry.
    if (ok && data.size() != qint64(entry.size))
        ok = fail(error, QStringLiteral("the part %1 is damaged").arg(name));
    if (!ok)
        data.clear();
    return ok;
}
