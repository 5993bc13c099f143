/*
 * Works out the program's base folder, joins relative paths to it and creates folders and files
 * with access for the user alone. The environment variable is read anew on each call, so a value
 * set by pinBaseDir counts from the next path on.
 */
#include "HvPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

// On Unix, Qt maps both the Owner and the User flags to the owner's bits, which gives 0700 here
// and 0600 below.
constexpr QFileDevice::Permissions kPrivateDir = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ExeOwner | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
constexpr QFileDevice::Permissions kPrivateFile
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;

} // namespace

QString HvPaths::baseDir()
{
    const QString home = qEnvironmentVariable(kHomeVariable);
    if (!home.isEmpty())
        return QDir::cleanPath(QDir(home).absolutePath());
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Before the application object exists (crash hook, font) fall back on
    // the executable's own link.
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    return exe.exists() ? QFileInfo(exe.symLinkTarget()).absolutePath() : QDir::currentPath();
}

void HvPaths::pinBaseDir()
{
    const QString home = qEnvironmentVariable(kHomeVariable);
    if (home.isEmpty() || QDir::isAbsolutePath(home))
        return;
    // Must run before the working directory changes: "data", set while in /opt/run, becomes
    // "/opt/run/data".
    qputenv(kHomeVariable, QFile::encodeName(QDir::cleanPath(QDir(home).absolutePath())));
}

QString HvPaths::path(const QString& relative)
{
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Leading slashes go, so "\config\a.txt" and "config/a.txt" give the same path.
    while (rel.startsWith(QLatin1Char('/')))
        rel.remove(0, 1);
    return baseDir() + QLatin1Char('/') + rel;
}

bool HvPaths::makePrivateDir(const QString& dir)
{
    if (dir.isEmpty())
        return false;
    const QString target = QDir::cleanPath(QDir(dir).absolutePath());
    // Parents that do not exist yet are made here, one by one, so each of
    // them is private too.
    QStringList missing;
    // Walks up to the first folder that exists. For /a/b/c with only /a present, the list becomes
    // /a/b, /a/b/c: parents first, as mkdir makes one level at a time.
    QString walk = target;
    while (!QFileInfo::exists(walk)) {
        missing.prepend(walk);
        const QString parent = QFileInfo(walk).absolutePath();
        if (parent == walk)
            break;
        walk = parent;
    }
    for (const QString& folder : qAsConst(missing)) {
        // mkdir also fails when another process has just made the folder, which is accepted.
        if (!QDir().mkdir(folder) && !QFileInfo(folder).isDir())
            return false;
        QFile::setPermissions(folder, kPrivateDir);
    }
    if (!QFileInfo(target).isDir())
        return false;
    // Narrows the target even if it was there before; parents that already existed keep their
    // permissions.
    return QFile::setPermissions(target, kPrivateDir);
}

bool HvPaths::makePrivateFile(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        // The folder is private, so nobody else can reach the file in the
        // moment before its permissions are narrowed.
        QFile file(path);
        // Append keeps the content if the file appeared after the check above; WriteOnly alone
        // would empty it.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        file.close();
    }
    return QFile::setPermissions(path, kPrivateFile);
}

void HvPaths::protectFolders()
{
    // Narrowing a folder does not change those inside it, so "rec/files" is listed besides "rec".
    for (const char* folder : { "config", "localdb", "rec", "rec/files", "dmp", "checkpoint", "static", "logs" }) {
        const QString dir = path(QLatin1String(folder));
        if (QFileInfo(dir).isDir())
            QFile::setPermissions(dir, kPrivateDir);
    }
}
