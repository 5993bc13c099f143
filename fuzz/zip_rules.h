// What an archive that ZipArchive accepts must satisfy, recomputed from the
// bytes the plain way, so that a check taken out of the reader shows even
// where the reader would then only read garbage without crashing: the end
// record (the zip64 one when a locator names it) is on disk 0 and counts the
// directory's records, which fill the directory exactly; each record's zip64
// extra field holds every saturated value; each local header and its data lie
// inside the file; and an entry reads back as the size its record declares,
// never more than the limit asked for, packed only stored or deflated.
#pragma once

#include "ZipArchive.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QtEndian>

#include <cstdlib>

namespace zip_rules {

struct Declared
{
    quint16 method = 0;
    quint64 size = 0;
};

inline quint64 at(const QByteArray& b, qint64 pos, int width)
{
    if (pos < 0 || pos + width > b.size())
        return ~quint64(0);
    const auto* p = reinterpret_cast<const uchar*>(b.constData() + pos);
    switch (width) {
    case 2:
        return qFromLittleEndian<quint16>(p);
    case 4:
        return qFromLittleEndian<quint32>(p);
    default:
        return qFromLittleEndian<quint64>(p);
    }
}

// The directory as the end records describe it, or false where an archive
// that follows the format could not look like this.
inline bool walk(const QByteArray& b, QHash<QString, Declared>& declared, quint64& count)
{
    const qint64 size = b.size();
    const qint64 from = size - qMin<qint64>(size, 22 + 0xFFFF);
    const qint64 end = b.lastIndexOf(QByteArrayLiteral("PK\x05\x06"));
    if (end < from || end + 22 > size)
        return false;
    quint64 dirSize = at(b, end + 12, 4);
    quint64 dirOffset = at(b, end + 16, 4);
    count = at(b, end + 10, 2);
    if (at(b, end - 20, 4) == 0x07064b50) {
        const quint64 record = at(b, end - 12, 8);
        if (at(b, end - 16, 4) != 0 || at(b, end - 4, 4) > 1 || record > quint64(end - 20)
            || quint64(end - 20) - record < 56 || at(b, qint64(record), 4) != 0x06064b50
            || at(b, qint64(record) + 16, 4) != 0 || at(b, qint64(record) + 20, 4) != 0
            || at(b, qint64(record) + 24, 8) != at(b, qint64(record) + 32, 8))
            return false;
        count = at(b, qint64(record) + 32, 8);
        dirSize = at(b, qint64(record) + 40, 8);
        dirOffset = at(b, qint64(record) + 48, 8);
    } else if (at(b, end + 4, 2) != 0 || at(b, end + 6, 2) != 0 || at(b, end + 8, 2) != count) {
        return false;
    }
    if (dirOffset > quint64(size) || dirSize > quint64(size) - dirOffset)
        return false;
    const qint64 dirEnd = qint64(dirOffset + dirSize);
    qint64 pos = qint64(dirOffset);
    for (quint64 i = 0; i < count; ++i) {
        if (pos + 46 > dirEnd || at(b, pos, 4) != 0x02014b50)
            return false;
        const qint64 nameLength = qint64(at(b, pos + 28, 2));
        const qint64 extraLength = qint64(at(b, pos + 30, 2));
        const qint64 next = pos + 46 + nameLength + extraLength + qint64(at(b, pos + 32, 2));
        if (next > dirEnd)
            return false;
        quint64 values[3] = { at(b, pos + 24, 4), at(b, pos + 20, 4), at(b, pos + 42, 4) };
        int saturated = 0;
        for (quint64 value : values)
            saturated += value == 0xFFFFFFFF ? 1 : 0;
        if (saturated > 0) {
            // The zip64 field: id 1, then the saturated values in order.
            qint64 field = pos + 46 + nameLength;
            const qint64 extraEnd = field + extraLength;
            while (field + 4 <= extraEnd && at(b, field, 2) != 1)
                field += 4 + qint64(at(b, field + 2, 2));
            if (field + 4 > extraEnd || field + 4 + qint64(at(b, field + 2, 2)) > extraEnd
                || qint64(at(b, field + 2, 2)) < 8 * saturated)
                return false;
            qint64 value = field + 4;
            for (quint64& v : values) {
                if (v == 0xFFFFFFFF) {
                    v = at(b, value, 8);
                    value += 8;
                }
            }
        }
        const quint64 local = values[2];
        if (local > quint64(size) || at(b, qint64(local), 4) != 0x04034b50)
            return false;
        const quint64 data = local + 30 + at(b, qint64(local) + 26, 2) + at(b, qint64(local) + 28, 2);
        if (values[1] > quint64(size) || data + values[1] > quint64(size))
            return false;
        const QString name = QString::fromUtf8(b.constData() + pos + 46, int(nameLength));
        if (!declared.contains(name))
            declared.insert(name, Declared { quint16(at(b, pos + 10, 2)), values[0] });
        pos = next;
    }
    return pos == dirEnd;
}

// Aborts when the archive at path (holding bytes) breaks a rule above.
inline void check(const QByteArray& bytes, const QString& path)
{
    const ZipArchive archive(path);
    if (!archive.isOpen())
        return;
    QHash<QString, Declared> declared;
    quint64 count = 0;
    if (!walk(bytes, declared, count) || quint64(archive.entryList().size()) != count)
        std::abort();
    constexpr qint64 kLimit = 4096;
    for (auto it = declared.cbegin(); it != declared.cend(); ++it) {
        QByteArray data;
        if (!archive.read(it.key(), kLimit, data, nullptr))
            continue;
        if (data.size() > kLimit || quint64(data.size()) != it.value().size
            || (it.value().method != 0 && it.value().method != 8))
            std::abort();
    }
}

} // namespace zip_rules
