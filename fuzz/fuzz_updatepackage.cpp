// The updater's package unpacking on arbitrary bytes: whatever the archive
// says, nothing may be written outside the unzip folder.
//   cmake --build build-fuzz --target fuzz_updatepackage
//   build-fuzz/bin/fuzz_updatepackage -max_total_time=300 -max_len=65536
#include "auto_updater.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_updatepackage";
    static char* argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);

    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("up.zip"));
    QFile file(package);
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();
    const QString unzip = dir.filePath(QStringLiteral("work/unzip"));
    QDir().mkpath(unzip);

    const QStringList unpacked = auto_updater::unzipPackage(package, unzip);
    for (const QString& path : unpacked) {
        if (!QDir::cleanPath(path).startsWith(unzip + QLatin1Char('/')))
            std::abort();
    }
    // Besides the package, only the unzip folder may hold anything.
    QDirIterator it(dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path != package && path != dir.filePath(QStringLiteral("work")) && path != unzip
            && !path.startsWith(unzip + QLatin1Char('/')))
            std::abort();
    }
    return 0;
}
