// The update's folder operations: unpack, back up, replace, roll back.
#include "auto_updater.h"

#include "HiddenCharacters.h"
#include "ZipArchive.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QVector>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace {

// Permission bits an unpacked file may keep: no set-id or sticky bits, no
// write for group or others.
constexpr mode_t kKeptModeBits = 0755;
// And those it always has: its owner reads and later replaces it.
constexpr mode_t kOwnerModeBits = S_IRUSR | S_IWUSR;

// Lets the window repaint between two files.
void keepResponsive()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Hidden characters make "app" plus one of them read as the program "app";
// so do code points no character is assigned to yet (a later font or system
// may draw them as nothing) and private-use ones (drawn as a font likes).
bool isHiddenCharacter(uint u)
{
    const QChar::Category category = QChar::category(u);
    return HiddenCharacters::isHidden(u) || category == QChar::Other_NotAssigned
        || category == QChar::Other_PrivateUse;
}

// Spaces other than the ASCII one look like it, or like nothing.
bool isOtherSpace(uint u)
{
    return u != 0x20 && QChar::isSpace(u);
}

// The code points of a name; a surrogate without its pair stands for itself.
QVector<uint> codePoints(const QString& name)
{
    QVector<uint> points;
    points.reserve(name.size());
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            points << QChar::surrogateToUcs4(c, name.at(i + 1));
            ++i;
        } else {
            points << c.unicode();
        }
    }
    return points;
}

// A name that stays inside the folder it is unpacked into.
bool isSafeEntryName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return false;
    // Hidden characters are no file's name: they would split or reorder the
    // log lines that name the file, or pass one file for another.
    for (const uint u : codePoints(name)) {
        if (isHiddenCharacter(u))
            return false;
    }
    // "C:..." is a drive prefix where such names mean something.
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':'))
        return false;
    const QStringList segments = name.split(QLatin1Char('/'));
    for (int i = 0; i < segments.size(); ++i) {
        const QString& segment = segments.at(i);
        if (segment == QLatin1String("..") || segment == QLatin1String("."))
            return false;
        // "app " and "app\u00a0" read as "app" and would install beside it.
        if (!segment.isEmpty() && (segment.front().isSpace() || segment.back().isSpace()))
            return false;
        // Only a folder entry's trailing "/" leaves an empty last segment.
        if (segment.isEmpty() && i != segments.size() - 1)
            return false;
    }
    return true;
}

// A name as a log line can show it: hidden characters and spaces other than
// the ASCII one as \uXXXX (\UXXXXXXXX beyond the first plane).
QString printableName(const QString& name)
{
    QString shown;
    for (const uint u : codePoints(name)) {
        if (u > 0xFFFF && isHiddenCharacter(u))
            shown += QStringLiteral("\\U%1").arg(u, 8, 16, QLatin1Char('0'));
        else if (isHiddenCharacter(u) || isOtherSpace(u) || QChar::isSurrogate(u))
            shown += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        else
            shown += QString::fromUcs4(&u, 1);
    }
    return shown;
}

mode_t fileMode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

bool sameSize(const QString& a, const QString& b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    return first.exists() && second.exists() && first.size() == second.size();
}

} // namespace

void auto_updater::recreateFolder(const QString& folder)
{
    QDir dir(folder);
    if (dir.exists())
        dir.removeRecursively();
    QDir().mkpath(folder);
}

QStringList auto_updater::unzipPackage(const QString& package, const QString& unzipFolder, qint64 maxBytes)
{
    const ZipArchive archive(package);
    if (!archive.isOpen()) {
        qDebug().noquote() << QStringLiteral("解压失败: ") + archive.errorString();
        return {};
    }
    // Every name is checked before anything is written.
    for (const ZipArchive::EntryInfo& entry : archive.entryList()) {
        if (!isSafeEntryName(entry.name) || entry.isSymLink || entry.isEncrypted) {
            qDebug().noquote() << QStringLiteral("升级包含有不允许的条目: ") + printableName(entry.name);
            return {};
        }
    }

    QStringList unpacked;
    const QDir root(unzipFolder);
    qint64 budget = maxBytes;
    for (const ZipArchive::EntryInfo& entry : archive.entryList()) {
        const QString target = root.filePath(entry.name);
        if (entry.isDir) {
            if (!QDir().mkpath(target))
                return {};
        } else {
            QDir().mkpath(QFileInfo(target).absolutePath());
            QSaveFile file(target);
            qint64 written = 0;
            QString error;
            if (!file.open(QIODevice::WriteOnly)) {
                qDebug().noquote() << QStringLiteral("解压失败: ") + entry.name;
                return {};
            }
            // Streamed: neither one large entry nor the whole package is held
            // in memory, and what all entries write together stays bounded.
            if (!archive.extract(entry.name, budget, file, &written, &error)) {
                qDebug().noquote() << QStringLiteral("解压失败: ") + error;
                return {};
            }
            budget -= written;
            if (!file.commit()) {
                qDebug().noquote() << QStringLiteral("解压失败: ") + entry.name;
                return {};
            }
            // A new program in the package must be able to run.
            if ((entry.unixMode & S_IFMT) == S_IFREG)
                ::chmod(
                    QFile::encodeName(target).constData(), (mode_t(entry.unixMode) & kKeptModeBits) | kOwnerModeBits);
        }
        QString path = unzipFolder + QLatin1Char('/') + entry.name;
        if (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        unpacked << path;
    }
    return unpacked;
}

bool auto_updater::backupFiles(const QString& backupFolder, const QString& unzipFolder, const QString& appFolder,
    const QStringList& unpacked, QMap<QString, QString>& backups, QString* error)
{
    recreateFolder(backupFolder);
    for (const QString& entry : unpacked) {
        if (!entry.startsWith(unzipFolder + QLatin1Char('/')))
            continue;
        const QString relative = entry.mid(unzipFolder.size());
        const QString appFile = appFolder + relative;
        const QString backup = backupFolder + relative;
        const QFileInfo unpackedInfo(entry);
        if (unpackedInfo.isDir()) {
            QDir().mkpath(backup);
            continue;
        }
        const QFileInfo appInfo(appFile);
        if (!appInfo.exists())
            continue; // the package brings a new file
        // Parents are made here whether or not the archive listed them.
        QDir().mkpath(QFileInfo(backup).absolutePath());
        if (!appInfo.isFile() || !QFile::copy(appFile, backup) || !sameSize(appFile, backup)) {
            if (error)
                *error = relative.mid(1);
            return false;
        }
        backups.insert(appFile, backup);
    }
    return true;
}

void auto_updater::updateFiles(
    const QString& source, const QString& target, QStringList& updated, QStringList* createdFolders)
{
    if (!QDir(target).exists() && !QFileInfo::exists(target) && QDir().mkdir(target) && createdFolders)
        *createdFolders << target;
    const QFileInfoList entries
        = QDir(source).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString from = entry.absoluteFilePath();
        const QString to = target + QLatin1Char('/') + entry.fileName();
        qDebug().noquote() << from + QStringLiteral("=>") + to;
        if (entry.isDir() && !entry.isSymLink()) {
            updateFiles(from, to, updated, createdFolders);
            continue;
        }
        keepResponsive();
        // The replaced file's mode stays (executables stay executable; a file
        // the package marks executable becomes so for whoever may read it),
        // and rename() swaps the file in one step: the old one is never
        // deleted first.
        if (const mode_t mode = fileMode(to); S_ISREG(mode)) {
            const mode_t executable = (fileMode(from) & 0111) ? (mode & 0444) >> 2 : 0;
            ::chmod(QFile::encodeName(from).constData(), (mode & 07777) | executable);
        }
        if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
            updated << to;
        else
            qDebug().noquote() << QStringLiteral("move ") + from + QStringLiteral(" faild");
    }
}

bool auto_updater::rollbackFiles(
    const QMap<QString, QString>& backups, const QStringList& updated, const QStringList& createdFolders)
{
    bool ok = true;
    // What the package added goes again: its files, then its folders, deepest
    // first.
    for (const QString& appFile : updated) {
        if (backups.contains(appFile))
            continue;
        keepResponsive();
        if (!QFile::remove(appFile)) {
            qDebug().noquote() << QStringLiteral("回退失败: ") + appFile;
            ok = false;
        }
    }
    for (auto it = createdFolders.crbegin(); it != createdFolders.crend(); ++it) {
        if (!QDir().rmdir(*it)) {
            qDebug().noquote() << QStringLiteral("回退失败: ") + *it;
            ok = false;
        }
    }
    for (auto it = backups.cbegin(); it != backups.cend(); ++it) {
        const QString& appFile = it.key();
        const QString& backup = it.value();
        if (!updated.contains(appFile) && QFileInfo::exists(appFile))
            continue; // never replaced
        keepResponsive();
        if (!QFileInfo::exists(backup)
            || std::rename(QFile::encodeName(backup).constData(), QFile::encodeName(appFile).constData()) != 0) {
            qDebug().noquote() << QStringLiteral("回退失败: ") + appFile;
            ok = false;
        }
    }
    return ok;
}
