/*
 * Reads the directory of a zip file once, when the object is made, and unpacks single entries by
 * name on request. load finds the end record, follows it to the directory and checks each record
 * against the file's size before keeping it. Both read and extract go through inflateEntry, which
 * hands the unpacked bytes to a sink piece by piece and enforces the caller's size limit. They all
 * share the position of one open file, so calls on the same object must not overlap. Asking for a
 * name the archive lacks succeeds and yields no bytes.
 */
#include "ZipArchive.h"

#include <QIODevice>
#include <QtEndian>

#include <zlib.h>

#include <limits>

namespace {

// Sizes of the records' fixed parts; names, extra fields and comments of varying length may follow
// them.
constexpr int kEndRecordSize = 22;
constexpr int kZip64LocatorSize = 20;
constexpr int kZip64EndRecordSize = 56;
constexpr int kDirectoryRecordSize = 46;
constexpr int kLocalHeaderSize = 30;
constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint32 kZip64LocatorSignature = 0x07064b50;
constexpr quint32 kZip64EndSignature = 0x06064b50;
constexpr quint32 kDirectorySignature = 0x02014b50;
constexpr quint32 kLocalSignature = 0x04034b50;
constexpr quint16 kZip64ExtraId = 0x0001;
// A 32-bit field with all bits set says that the real value stands in the zip64 extra field.
constexpr quint32 kSaturated32 = 0xFFFFFFFF;
constexpr quint16 kStored = 0;
constexpr quint16 kDeflated = 8;
constexpr quint8 kMadeOnUnix = 3;
constexpr qint64 kChunk = 64 * 1024;

// These three readers work at unaligned addresses and on hosts of either byte order. They check no
// bounds; the caller must know that enough bytes are there.
quint64 le64(const char* p)
{
    return qFromLittleEndian<quint64>(p);
}

quint32 le32(const char* p)
{
    return qFromLittleEndian<quint32>(p);
}

quint16 le16(const char* p)
{
    return qFromLittleEndian<quint16>(p);
}

// Returns false so that a failure can be reported and returned in one statement; a null error is
// allowed.
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// Replaces the directory record's saturated 32-bit fields with their values
// from the record's zip64 extra field, in the order the format gives them.
bool readZip64Extra(const char* extra, int length, quint64& size, quint64& compressedSize, quint64& localOffset)
{
    // Decided before anything is replaced, since the extra field holds values only for the
    // saturated fields. With size and offset saturated but not the compressed size, the size is at
    // byte 0 and the offset at byte 8.
    const bool needSize = size == kSaturated32;
    const bool needCompressed = compressedSize == kSaturated32;
    const bool needOffset = localOffset == kSaturated32;
    if (!needSize && !needCompressed && !needOffset)
        return true;
    int pos = 0;
    // Each block is a 2-byte id, a 2-byte length and that many bytes. Blocks with other ids are
    // stepped over.
    while (pos + 4 <= length) {
        const quint16 id = le16(extra + pos);
        const int fieldLength = le16(extra + pos + 2);
        const char* field = extra + pos + 4;
        if (pos + 4 + fieldLength > length)
            return false;
        if (id == kZip64ExtraId) {
            int at = 0;
            for (quint64* value : { needSize ? &size : nullptr, needCompressed ? &compressedSize : nullptr,
                     needOffset ? &localOffset : nullptr }) {
                if (!value)
                    continue;
                if (at + 8 > fieldLength)
                    return false;
                *value = le64(field + at);
                at += 8;
            }
            return true;
        }
        pos += 4 + fieldLength;
    }
    // A field is saturated but no zip64 block gives its value, so the record cannot be used.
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
    const QString damaged = QStringLiteral("the archive's directory is damaged");
    if (!m_file.open(QIODevice::ReadOnly))
        return fail(&m_error, QStringLiteral("the file cannot be opened"));
    const qint64 fileSize = m_file.size();
    // Refusing files of 4 GiB and more also keeps later sums of offsets and sizes, once each is
    // bounded by the file size, far from wrapping.
    if (fileSize < kEndRecordSize || fileSize > std::numeric_limits<quint32>::max())
        return fail(&m_error, QStringLiteral("the file is no zip archive"));

    // The end record sits in the last 22 bytes plus at most a 64 KiB comment.
    const qint64 tailSize = qMin<qint64>(fileSize, kEndRecordSize + 0xFFFF);
    m_file.seek(fileSize - tailSize);
    const QByteArray tail = m_file.read(tailSize);
    // Searches from the back, as the record stands at the end of the file with only its comment
    // behind it.
    const int end = tail.lastIndexOf(QByteArrayLiteral("PK\x05\x06"));
    if (end < 0 || end + kEndRecordSize > tail.size() || le32(tail.constData() + end) != kEndSignature)
        return fail(&m_error, QStringLiteral("the file is no zip archive"));
    // Bytes 10, 12 and 16 hold the total number of entries, the directory's size and its offset.
    quint64 entries = le16(tail.constData() + end + 10);
    quint64 directorySize = le32(tail.constData() + end + 12);
    quint64 directoryOffset = le32(tail.constData() + end + 16);

    // More than 65,535 entries (or offsets past 4 GiB) are counted only in
    // the zip64 end record, which a locator just before the classic one
    // names; the classic record's fields may then hold anything.
    const qint64 locatorAt = fileSize - tailSize + end - kZip64LocatorSize;
    if (end >= kZip64LocatorSize && le32(tail.constData() + end - kZip64LocatorSize) == kZip64LocatorSignature) {
        const char* locator = tail.constData() + end - kZip64LocatorSize;
        const quint64 recordAt = le64(locator + 8);
        // The zip64 record must lie on the first disk and end no later than the locator starts.
        // Comparing before subtracting keeps the unsigned difference from wrapping.
        if (le32(locator + 4) != 0 || le32(locator + 16) > 1 || recordAt > quint64(locatorAt)
            || quint64(locatorAt) - recordAt < kZip64EndRecordSize)
            return fail(&m_error, damaged);
        m_file.seek(qint64(recordAt));
        const QByteArray record = m_file.read(kZip64EndRecordSize);
        // Archives split over several disks are not read.
        if (record.size() != kZip64EndRecordSize || le32(record.constData()) != kZip64EndSignature
            || le32(record.constData() + 16) != 0 || le32(record.constData() + 20) != 0
            || le64(record.constData() + 24) != le64(record.constData() + 32))
            return fail(&m_error, damaged);
        entries = le64(record.constData() + 32);
        directorySize = le64(record.constData() + 40);
        directoryOffset = le64(record.constData() + 48);
    } else if (le16(tail.constData() + end + 4) != 0 || le16(tail.constData() + end + 6) != 0
        || le16(tail.constData() + end + 8) != entries) {
        // Without a locator, a disk number other than 0 or differing counts for this disk and the
        // whole archive mean a split archive.
        return fail(&m_error, damaged);
    }
    // Values from a zip64 record are 64 bits wide: compared so that no sum wraps.
    if (directoryOffset > quint64(fileSize) || directorySize > quint64(fileSize) - directoryOffset
        || directorySize > quint64(std::numeric_limits<int>::max())
        || entries > directorySize / kDirectoryRecordSize)
        return fail(&m_error, damaged);

    m_file.seek(qint64(directoryOffset));
    const QByteArray directory = m_file.read(qint64(directorySize));
    if (directory.size() != qint64(directorySize))
        return fail(&m_error, QStringLiteral("the archive cannot be read"));
    int pos = 0;
    for (quint64 i = 0; i < entries; ++i) {
        if (pos + kDirectoryRecordSize > directory.size())
            return fail(&m_error, damaged);
        const char* record = directory.constData() + pos;
        if (le32(record) != kDirectorySignature)
            return fail(&m_error, damaged);
        const quint8 madeOn = quint8(le16(record + 4) >> 8);
        const quint16 flags = le16(record + 8);
        const quint16 method = le16(record + 10);
        quint64 compressedSize = le32(record + 20);
        quint64 size = le32(record + 24);
        const quint16 nameLength = le16(record + 28);
        const quint16 extraLength = le16(record + 30);
        const quint16 commentLength = le16(record + 32);
        const quint32 externalAttributes = le32(record + 38);
        quint64 localOffset = le32(record + 42);
        const int next = pos + kDirectoryRecordSize + nameLength + extraLength + commentLength;
        // Checked before the name and the extra field are read, since both lie in front of next.
        if (next > directory.size())
            return fail(&m_error, damaged);
        const QString name = QString::fromUtf8(record + kDirectoryRecordSize, nameLength);
        if (!readZip64Extra(record + kDirectoryRecordSize + nameLength, extraLength, size, compressedSize, localOffset))
            return fail(&m_error, damaged);

        // The entry's data must lie inside the file, behind its local header.
        if (localOffset > quint64(fileSize) || quint64(fileSize) - localOffset < kLocalHeaderSize)
            return fail(&m_error, damaged);
        m_file.seek(qint64(localOffset));
        const QByteArray local = m_file.read(kLocalHeaderSize);
        if (local.size() != kLocalHeaderSize || le32(local.constData()) != kLocalSignature)
            return fail(&m_error, damaged);
        Entry entry;
        entry.method = method;
        entry.compressedSize = compressedSize;
        entry.size = size;
        // The lengths come from the local header because its extra field may differ from the
        // directory's. A header at 1000 with a 10-byte name and no extra field puts the data at
        // 1000 + 30 + 10 = 1040.
        entry.dataOffset
            = localOffset + kLocalHeaderSize + le16(local.constData() + 26) + le16(local.constData() + 28);
        // The compressed size is bounded first, so the sum in the second test cannot wrap.
        if (compressedSize > quint64(fileSize) || entry.dataOffset + compressedSize > quint64(fileSize))
            return fail(&m_error, damaged);
        // When a name occurs twice, the first record is the one that gets read, while m_list shows
        // both.
        if (!m_entries.contains(name))
            m_entries.insert(name, entry);
        EntryInfo info;
        info.name = name;
        info.isDir = name.endsWith(QLatin1Char('/'));
        // The upper 16 bits hold the Unix mode, whose type bits are 0120000 for a symbolic link.
        // They are tested whatever system the record names, whereas unixMode is filled only for
        // records made on Unix.
        info.isSymLink = ((externalAttributes >> 16) & 0170000) == 0120000;
        info.isEncrypted = flags & 1;
        info.unixMode = madeOn == kMadeOnUnix ? externalAttributes >> 16 : 0;
        m_list.append(info);
        pos = next;
    }
    // A directory with more records than the count says is an archive that
    // would be read only in part.
    if (pos != directory.size())
        return fail(&m_error, damaged);
    return true;
}

bool ZipArchive::read(const QString& name, qint64 maxSize, QByteArray& data, QString* error) const
{
    data.clear();
    const bool ok = inflateEntry(name, maxSize,
        [&data](const char* bytes, qint64 count) {
            data.append(bytes, int(count));
            return true;
        },
        error);
    // Drops the bytes that arrived before the failure, so the caller never sees half an entry.
    if (!ok)
        data.clear();
    return ok;
}

bool ZipArchive::extract(const QString& name, qint64 maxSize, QIODevice& out, qint64* written, QString* error) const
{
    qint64 count = 0;
    // A sink that refuses bytes makes inflateEntry return false without a message, so the flag is
    // needed to report the write error afterwards.
    bool writeFailed = false;
    const bool ok = inflateEntry(name, maxSize,
        [&](const char* bytes, qint64 size) {
            if (out.write(bytes, size) != size) {
                writeFailed = true;
                return false;
            }
            count += size;
            return true;
        },
        error);
    // Set on failure too. Bytes already written stay in the device, and removing them is up to the
    // caller.
    if (written)
        *written = count;
    if (writeFailed)
        return fail(error, QStringLiteral("the part %1 cannot be written").arg(name));
    return ok;
}

bool ZipArchive::inflateEntry(const QString& name, qint64 maxSize,
    const std::function<bool(const char*, qint64)>& sink, QString* error) const
{
    const auto it = m_entries.constFind(name);
    if (!m_open || it == m_entries.cend())
        return true;
    const Entry& entry = it.value();
    if (!m_file.seek(qint64(entry.dataOffset)))
        return fail(error, QStringLiteral("the archive cannot be read"));
    const QString damaged = QStringLiteral("the part %1 is damaged").arg(name);

    if (entry.method == kStored) {
        // Stored data is not compressed, so its two sizes must agree.
        if (entry.compressedSize != entry.size)
            return fail(error, damaged);
        if (entry.compressedSize > quint64(maxSize))
            return fail(error, QStringLiteral("the part %1 is larger than %2 bytes").arg(name).arg(maxSize));
        qint64 left = qint64(entry.compressedSize);
        while (left > 0) {
            const QByteArray chunk = m_file.read(qMin(left, kChunk));
            if (chunk.isEmpty())
                return fail(error, QStringLiteral("the archive cannot be read"));
            left -= chunk.size();
            if (!sink(chunk.constData(), chunk.size()))
                return false;
        }
        return true;
    }
    if (entry.method != kDeflated)
        return fail(error, QStringLiteral("the part %1 is packed in an unknown way").arg(name));

    // The size fields are not trusted: the bytes that really come out count.
    z_stream stream {};
    // Negative window bits select raw deflate data, which is what zip entries hold, without the
    // zlib header and checksum.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return fail(error, QStringLiteral("the archive cannot be unpacked"));
    QByteArray in;
    QByteArray out(int(kChunk), Qt::Uninitialized);
    qint64 left = qint64(entry.compressedSize);
    qint64 total = 0;
    int rc = Z_OK;
    bool ok = true;
    // Failures in this loop break instead of returning, so that inflateEnd below still frees
    // zlib's state.
    while (rc != Z_STREAM_END) {
        if (stream.avail_in == 0) {
            // The entry's bytes are used up but the deflate stream has not ended, so the data is
            // cut short.
            if (left == 0) {
                ok = fail(error, damaged);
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
        // Z_BUF_ERROR only says that this call could make no progress, for instance because the
        // input ran out exactly when the output buffer was full. The next turn then brings more
        // input.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            ok = fail(error, damaged);
            break;
        }
        const qint64 produced = out.size() - qint64(stream.avail_out);
        // No output despite an empty buffer and waiting input would repeat forever, so it ends
        // here.
        if (rc == Z_BUF_ERROR && produced == 0 && stream.avail_in > 0) {
            ok = fail(error, damaged);
            break;
        }
        // Tested before the sink is called, so it never receives more than maxSize bytes. With a
        // limit of 100000 and full pieces of 65536, the first passes and the second, making
        // 131072, is refused.
        if (total + produced > maxSize) {
            ok = fail(error, QStringLiteral("the part %1 unpacks to more than %2 bytes").arg(name).arg(maxSize));
            break;
        }
        total += produced;
        if (produced > 0 && !sink(out.constData(), produced)) {
            ok = false;
            break;
        }
    }
    // By now the sink has received its bytes, though the declared size is compared only below.
    // Callers must therefore judge by the return value, not by the bytes they got.
    inflateEnd(&stream);
    // What came out must be what the directory declares; anything else is a
    // damaged or forged entry.
    if (ok && quint64(total) != entry.size)
        ok = fail(error, damaged);
    return ok;
}
