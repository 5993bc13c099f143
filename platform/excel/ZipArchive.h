#pragma once

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QString>
#include <QVector>

#include <functional>

class QIODevice;

// Reads the entries of a zip archive (an .xlsx package) without trusting its
// size fields: the central directory is checked against the file (zip64 end
// records included, and it must be read whole), and an entry is inflated with
// a count of the bytes that really come out, stopping at the caller's limit.
class ZipArchive final
{
public:
    explicit ZipArchive(const QString& path);
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // False when the file is no readable zip archive; errorString() says why.
    bool isOpen() const { return m_open; }
    QString errorString() const { return m_error; }

    bool contains(const QString& name) const { return m_entries.contains(name); }

    // Every entry as the central directory lists it, names exactly as stored.
    struct EntryInfo
    {
        QString name;
        bool isDir = false;
        bool isSymLink = false;
        bool isEncrypted = false;
        // The entry's Unix type and permission bits; 0 when it was not made
        // on Unix.
        quint32 unixMode = 0;
    };
    const QVector<EntryInfo>& entryList() const { return m_list; }

    // The entry's bytes; empty when it is missing. An entry that inflates to
    // more than maxSize bytes, or is damaged, gives false and an error.
    bool read(const QString& name, qint64 maxSize, QByteArray& data, QString* error) const;
    // The same, written to out as it comes out instead of held in memory;
    // written counts the bytes handed to out, also on failure.
    bool extract(const QString& name, qint64 maxSize, QIODevice& out, qint64* written, QString* error) const;

private:
    struct Entry
    {
        quint16 method = 0;
        quint64 compressedSize = 0;
        quint64 size = 0;
        quint64 dataOffset = 0;
    };

    bool load();
    // Hands the entry's bytes to sink chunk by chunk; a sink that returns
    // false stops the read.
    bool inflateEntry(const QString& name, qint64 maxSize, const std::function<bool(const char*, qint64)>& sink,
        QString* error) const;

    mutable QFile m_file;
    QHash<QString, Entry> m_entries;
    QVector<EntryInfo> m_list;
    bool m_open = false;
    QString m_error;
};
