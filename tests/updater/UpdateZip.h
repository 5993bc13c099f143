#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QtEndian>

#include <zlib.h>

// Writes update packages for the tests byte by byte, so that names reach the
// archive exactly as given (hostile ones too). Entries are stored, not
// compressed; a name ending in "/" is a folder.
struct ZipEntry
{
    QString name;
    QByteArray data;
    quint32 mode = 0100644; // a symbolic link: 0120777 with the target as data
};

// How the archive's end says how many entries it has: the classic record's
// count (-1: the real one), and whether a zip64 end record with the real
// count comes before it, as writers do past 65,535 entries.
struct ZipEnd
{
    int classicCount = -1;
    bool zip64 = false;
};

inline QByteArray makeZip(const QList<ZipEntry>& entries, ZipEnd end = {})
{
    auto le16 = [](QByteArray& out, quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    auto le32 = [](QByteArray& out, quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    QByteArray zip;
    QByteArray directory;
    for (const ZipEntry& entry : entries) {
        const QByteArray name = entry.name.toUtf8();
        const quint32 crc = static_cast<quint32>(
            crc32(0, reinterpret_cast<const Bytef*>(entry.data.constData()), static_cast<uInt>(entry.data.size())));
        const quint32 offset = static_cast<quint32>(zip.size());
        const quint32 mode = entry.name.endsWith(QLatin1Char('/')) ? 040755 : entry.mode;
        le32(zip, 0x04034b50);
        le16(zip, 10);
        le16(zip, 0x0800); // UTF-8 names
        le16(zip, 0);      // stored
        le16(zip, 0);
        le16(zip, 0);
        le32(zip, crc);
        le32(zip, static_cast<quint32>(entry.data.size()));
        le32(zip, static_cast<quint32>(entry.data.size()));
        le16(zip, static_cast<quint16>(name.size()));
        le16(zip, 0);
        zip += name + entry.data;

        le32(directory, 0x02014b50);
        le16(directory, 0x031e); // made on Unix
        le16(directory, 10);
        le16(directory, 0x0800);
        le16(directory, 0);
        le16(directory, 0);
        le16(directory, 0);
        le32(directory, crc);
        le32(directory, static_cast<quint32>(entry.data.size()));
        le32(directory, static_cast<quint32>(entry.data.size()));
        le16(directory, static_cast<quint16>(name.size()));
        le16(directory, 0);
        le16(directory, 0);
        le16(directory, 0);
        le16(directory, 0);
        le32(directory, mode << 16);
        le32(directory, offset);
        directory += name;
    }
    const quint32 directoryOffset = static_cast<quint32>(zip.size());
    zip += directory;
    if (end.zip64) {
        auto le64 = [&](QByteArray& out, quint64 v) {
            le32(out, static_cast<quint32>(v));
            le32(out, static_cast<quint32>(v >> 32));
        };
        const quint64 recordOffset = static_cast<quint64>(zip.size());
        le32(zip, 0x06064b50);
        le64(zip, 44);
        le16(zip, 0x031e);
        le16(zip, 45);
        le32(zip, 0);
        le32(zip, 0);
        le64(zip, static_cast<quint64>(entries.size()));
        le64(zip, static_cast<quint64>(entries.size()));
        le64(zip, static_cast<quint64>(directory.size()));
        le64(zip, directoryOffset);
        le32(zip, 0x07064b50);
        le32(zip, 0);
        le64(zip, recordOffset);
        le32(zip, 1);
    }
    const quint16 count = static_cast<quint16>(end.classicCount < 0 ? entries.size() : end.classicCount);
    le32(zip, 0x06054b50);
    le16(zip, 0);
    le16(zip, 0);
    le16(zip, count);
    le16(zip, count);
    le32(zip, static_cast<quint32>(directory.size()));
    le32(zip, directoryOffset);
    le16(zip, 0);
    return zip;
}

inline bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
