/*
 * Unpacks a package, swaps its files into the program folder and can put the old ones back.
 * unzipFile checks the whole archive before writing and returns paths in the form backupFiles
 * takes. backupFiles must run before moveFolder, because it copies the files that moveFolder
 * replaces. restoreBackup then joins the backup map of the one with the moved list of the other by
 * comparing path strings, so both need the program folder spelled the same way. The digest and
 * path lookups at the end stand alone.
 */
#include "FileUtils.h"

#include "HVOssInterface.h"
#include "HvPaths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QtEndian>
#include <QtGui/private/qzipreader_p.h>

#include <limits>

namespace {

Q_LOGGING_CATEGORY(lcFiles, "tks")

// QZipReader keeps an entry in one QByteArray and grows it by doubling;
// past this size the doubling overflows and never ends.
constexpr quint32 kMaxEntrySize = 1u << 30;
constexpr quint64 kMaxPackageSize = quint64(2) << 30;
// The three sizes cover only the fixed part of each ZIP record; names, extra fields and comments
// of variable length follow it.
constexpr int kEndRecordSize = 22;
constexpr int kDirectoryRecordSize = 46;
constexpr int kLocalHeaderSize = 30;
constexpr auto kRenamePauseMs = 20;

// Works on unaligned bytes; the caller must have checked that four of them are there.
quint32 le32(const char* p)
{
    return qFromLittleEndian<quint32>(p);
}

quint16 le16(const char* p)
{
    return qFromLittleEndian<quint16>(p);
}

// Walks the central directory before QZipReader trusts it: every entry's
// data must lie inside the file, be stored or deflated, unencrypted and of a
// bounded size. Gives the entry names as stored: QZipReader lists them with
// leading "." and "/" removed.
bool hasSaneDirectory(const QString& path, QStringList& names)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 fileSize = file.size();
    // An archive without entries is just the 22-byte end record, so nothing shorter can be valid.
    if (fileSize < kEndRecordSize || fileSize > std::numeric_limits<qint32>::max())
        return false;

    // An archive comment of up to 65535 bytes may follow the end record, so the search covers the
    // last 65557 bytes, or the whole of a smaller file.
    const qint64 tailSize = qMin<qint64>(fileSize, kEndRecordSize + 0xFFFF);
    file.seek(fileSize - tailSize);
    const QByteArray tail = file.read(tailSize);
    const int end = tail.lastIndexOf(QByteArrayLiteral("PK\x05\x06"));
    if (end < 0 || end + kEndRecordSize > tail.size())
        return false;
    const char* record = tail.constData() + end;
    const quint16 entries = le16(record + 10);
    if (le16(record + 4) != 0 || le16(record + 6) != 0 || le16(record + 8) != entries)
        return false; // split archives
    const quint32 directorySize = le32(record + 12);
    const quint32 directoryOffset = le32(record + 16);
    // The sum is taken in 64 bits: in 32 bits, offset 0xFFFFFFFF plus size 2 would wrap to 1 and
    // pass.
    if (quint64(directoryOffset) + directorySize > quint64(fileSize))
        return false;

    file.seek(directoryOffset);
    const QByteArray directory = file.read(directorySize);
    quint64 total = 0;
    int pos = 0;
    for (int i = 0; i < entries; ++i) {
        if (pos + kDirectoryRecordSize > directory.size())
            return false;
        const char* entry = directory.constData() + pos;
        if (le32(entry) != 0x02014b50)
            return false;
        const quint16 flags = le16(entry + 8);
        const quint16 method = le16(entry + 10);
        const quint32 compressedSize = le32(entry + 20);
        const quint32 size = le32(entry + 24);
        const quint32 localOffset = le32(entry + 42);
        // Bit 0 of the flags marks encryption. Method 0 is stored data, whose two sizes must
        // agree; method 8 is deflate.
        if ((flags & 1) || (method != 0 && method != 8) || (method == 0 && compressedSize != size))
            return false;
        // Adds up declared sizes, without unpacking. Two entries of 1 GiB minus one byte pass, but
        // a third of 3 bytes exceeds the 2 GiB total.
        total += size;
        if (size >= kMaxEntrySize || total > kMaxPackageSize)
            return false;
        if (quint64(localOffset) + kLocalHeaderSize > quint64(fileSize))
            return false;
        file.seek(localOffset);
        const QByteArray local = file.read(kLocalHeaderSize);
        if (local.size() != kLocalHeaderSize || le32(local.constData()) != 0x04034b50)
            return false;
        // The local header has its own name and extra lengths, which may differ from the
        // directory's. With a header at 100, a 5-byte name and no extra field, data starts at 135.
        const quint64 dataStart
            = quint64(localOffset) + kLocalHeaderSize + le16(local.constData() + 26) + le16(local.constData() + 28);
        if (dataStart + compressedSize > quint64(fileSize))
            return false;
        const int nameSize = le16(entry + 28);
        if (pos + kDirectoryRecordSize + nameSize > directory.size())
            return false;
        // A name that QZipReader decodes differently is refused later, when unzipFile compares the
        // two.
        names << QString::fromLocal8Bit(entry + kDirectoryRecordSize, nameSize);
        // Steps over the name, extra field and comment: a 5-byte name with neither of the others
        // advances 51 bytes.
        pos += kDirectoryRecordSize + le16(entry + 28) + le16(entry + 30) + le16(entry + 32);
    }
    return true;
}

// An entry name that stays inside the folder it is extracted to.
bool isSafeEntryName(const QString& name)
{
    // A colon in second place is a Windows drive prefix, as in "C:/x", and a backslash is a
    // separator there.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QChar(0)) || (name.size() > 1 && name.at(1) == QLatin1Char(':')))
        return false;
    // Whole segments are compared, so "a..b" passes while "a/../b" is refused even though it would
    // stay inside.
    const QStringList segments = name.split(QLatin1Char('/'));
    for (const QString& segment : segments) {
        if (segment == QLatin1String(".."))
            return false;
    }
    return true;
}

// An empty file still has a digest, so an empty result means that opening or reading failed.
QString fileDigest(const QString& path, QCryptographicHash::Algorithm algorithm)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(algorithm);
    if (!hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

// Lets queued work of this thread run for a moment, as between delete and rename.
void settle()
{
    // Returns early once no events are pending, so the 20 ms is no fixed wait. Event handlers run
    // inside this call, in the middle of a move or restore.
    QCoreApplication::processEvents(QEventLoop::AllEvents, kRenamePauseMs);
}

} // namespace

void recreateFolder(const QString& path)
{
    QDir dir(path);
    if (dir.exists())
        dir.removeRecursively();
    QDir().mkpath(path);
}

// An empty list stands for refusal, failure or an archive with no entries. After a failed write,
// entries already unpacked stay on disk.
QStringList unzipFile(const QString& zipPath, const QString& targetFolder)
{
    QStringList storedNames;
    if (!hasSaneDirectory(zipPath, storedNames)) {
        qCWarning(lcFiles) << "damaged package" << zipPath;
        return {};
    }
    QZipReader reader(zipPath, QIODevice::ReadOnly);
    if (!reader.isReadable() || reader.status() != QZipReader::NoError)
        return {};
    const QVector<QZipReader::FileInfo> entries = reader.fileInfoList();
    // The two lists are matched by index below, so their lengths must agree.
    if (entries.size() != storedNames.size())
        return {};

    // Every entry is checked before anything is written: a package with one
    // hostile entry is refused whole.
    const QString root = QDir::cleanPath(QDir(targetFolder).absolutePath());
    QStringList targets;
    for (int i = 0; i < entries.size(); ++i) {
        const auto& entry = entries.at(i);
        QString stored = storedNames.at(i);
        // A folder stored as "docs/" is compared with the listed form "docs".
        if (entry.isDir && stored.endsWith(QLatin1Char('/')))
            stored.chop(1);
        const QString target = QDir::cleanPath(root + QLatin1Char('/') + entry.filePath);
        // The comparison refuses names that QZipReader shortened: "./a.txt" is listed as "a.txt".
        // The slash after root keeps a sibling such as "/data/unpack2" from passing for
        // "/data/unpack".
        if (entry.isSymLink || !entry.isValid() || stored != entry.filePath || !isSafeEntryName(stored)
            || !target.startsWith(root + QLatin1Char('/'))) {
            qCWarning(lcFiles) << "refused package entry" << storedNames.at(i);
            return {};
        }
        targets << target;
    }

    QStringList listed;
    for (int i = 0; i < entries.size(); ++i) {
        const auto& entry = entries.at(i);
        bool ok = true;
        if (entry.isDir) {
            ok = QDir().mkpath(targets.at(i));
        } else {
            // A package need not list a file's parent folders as entries of their own.
            ok = QDir().mkpath(QFileInfo(targets.at(i)).absolutePath());
            QFile out(targets.at(i));
            ok = ok && out.open(QIODevice::WriteOnly | QIODevice::Truncate);
            if (ok) {
                const QByteArray data = reader.fileData(entry.filePath);
                // The length check catches an entry that did not unpack to its declared size.
                ok = data.size() == entry.size && out.write(data) == data.size();
                // Buffered data may reach the disk only on closing, so the error is read
                // afterwards.
                out.close();
                ok = ok && out.error() == QFileDevice::NoError;
            }
        }
        if (!ok) {
            // A partly unpacked package must not look complete to the caller.
            qCWarning(lcFiles) << "cannot unpack" << entry.filePath;
            return {};
        }
        // Keeps targetFolder as passed instead of the absolute root, so that backupFiles can cut
        // off the same text.
        listed << QStringLiteral("%1/%2").arg(targetFolder, entry.filePath);
    }
    return listed;
}

// Only files that already exist in the program folder enter the map; newly added ones have nothing
// to restore.
void backupFiles(const QString& backupFolder, const QString& unpackFolder, const QStringList& unpackedPaths,
    QMap<QString, QString>& backups, const QString& programFolder)
{
    recreateFolder(backupFolder);
    const QString program = programFolder.isEmpty() ? HvPaths::baseDir() : programFolder;
    for (const QString& path : unpackedPaths) {
        QString relative = path;
        // With unpackFolder "/tmp/u", "/tmp/u/bin/a" becomes "/bin/a". The leading slash joins it
        // to the program and backup folders.
        relative.remove(unpackFolder);
        const QString target = program + relative;
        const QString backup = backupFolder + relative;
        const QFileInfo info(path);
        if (info.isDir()) {
            if (!QDir(backup).exists())
                QDir().mkdir(backup);
        } else if (QFileInfo(target).isFile()) {
            QDir().mkpath(QFileInfo(backup).absolutePath());
            QFile::copy(target, backup);
            backups.insert(target, backup);
        }
    }
}

// Merges into the target: files there without a counterpart in source stay. The recursion shares
// one moved list, and source folders are left behind.
void moveFolder(const QString& source, const QString& target, QStringList& moved)
{
    if (!QDir(target).exists())
        QDir().mkpath(target);
    const QFileInfoList entries
        = QDir(source).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QFileInfo& entry : entries) {
        const QString from = entry.absoluteFilePath();
        const QString to = target + QLatin1Char('/') + entry.fileName();
        qCDebug(lcFiles) << from << "=>" << to;
        // A link to a folder is moved as a link; descending would move files out of the folder it
        // points to.
        if (entry.isDir() && !entry.isSymLink()) {
            moveFolder(from, to, moved);
            continue;
        }
        // QFile::rename does not overwrite, so the old file has to go first.
        QFile::remove(to);
        settle();
        if (QFile::rename(from, to))
            moved << to;
        else
            qCDebug(lcFiles).noquote().nospace() << "move " << from << " faild";
    }
}

// Goes on after a failure to restore as much as possible. True also covers the case where nothing
// needed restoring.
bool restoreBackup(const QMap<QString, QString>& backups, const QStringList& moved)
{
    bool restored = true;
    for (auto it = backups.cbegin(); it != backups.cend(); ++it) {
        // A file that was not replaced is left alone. Renaming uses up the backup, so a repeated
        // call skips what is already restored.
        if (!moved.contains(it.key()) || !QFile::exists(it.value()))
            continue;
        QFile::remove(it.key());
        settle();
        if (!QFile::rename(it.value(), it.key())) {
            qCWarning(lcFiles) << "cannot restore" << it.key();
            restored = false;
        }
    }
    return restored;
}

QString getOssLocalPath(const QString& key)
{
    HVOssInterface* oss = HVOssInterface::GetInstance();
    const QString downloaded = oss->getDownloadedPath(key);
    // The downloaded copy takes precedence; an empty path means falling back to the local one.
    return downloaded.isEmpty() ? oss->getLocalPath(key) : downloaded;
}

QString getFileMd5(const QString& path)
{
    return fileDigest(path, QCryptographicHash::Md5);
}

// Gives 64 lower-case hex digits, against 32 from getFileMd5, so an expected value must use the
// same case.
QString getFileSha256(const QString& path)
{
    return fileDigest(path, QCryptographicHash::Sha256);
}
