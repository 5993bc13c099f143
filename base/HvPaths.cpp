#include "HvPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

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

QString HvPaths::path(const QString& relative)
{
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (rel.startsWith(QLatin1Char('/')))
        rel.remove(0, 1);
    return baseDir() + QLatin1Char('/') + rel;
}
