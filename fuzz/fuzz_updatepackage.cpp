// The updater's package unpacking on arbitrary bytes: whatever the archive
// says, nothing may be written outside the unzip folder, an accepted package
// holds no link and nothing encrypted, what it writes stays within the budget
// and keeps no set-id or group- and world-writable bits; and the zip reader
// beneath keeps its own rules (zip_rules.h).
//   cmake --build build-fuzz --target fuzz_updatepackage
//   build-fuzz/bin/fuzz_updatepackage -max_total_time=300 -max_len=65536
#include "auto_updater.h"
#include "zip_rules.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_updatepackage";
    static char* argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);
    // Files the package gives no mode keep what the umask leaves.
    static const mode_t umaskSet = ::umask(022);
    (void)umaskSet;
    // Small, so that a seed of a few hundred bytes goes beyond it.
    constexpr qint64 kBudget = 64 * 1024;

    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("up.zip"));
    QFile file(package);
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();
    zip_rules::check(QByteArray(reinterpret_cast<const char*>(data), int(size)), package);
    const QString unzip = dir.filePath(QStringLiteral("work/unzip"));
    QDir().mkpath(unzip);

    const QStringList unpacked = auto_updater::unzipPackage(package, unzip, kBudget);
    for (const QString& path : unpacked) {
        if (!QDir::cleanPath(path).startsWith(unzip + QLatin1Char('/')))
            std::abort();
    }
    if (!unpacked.isEmpty()) {
        // Where the updater wrote each entry (an absolute name is not inside
        // unzip + "/" + name).
        const ZipArchive archive(package);
        for (const ZipArchive::EntryInfo& entry : archive.entryList()) {
            if (!QDir::cleanPath(QDir(unzip).filePath(entry.name)).startsWith(unzip + QLatin1Char('/'))
                || entry.isSymLink || entry.isEncrypted)
                std::abort();
        }
    }
    // Besides the package, only the unzip folder may hold anything.
    QDirIterator it(dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDirIterator::Subdirectories);
    qint64 written = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        if (path != package && path != dir.filePath(QStringLiteral("work")) && path != unzip
            && !path.startsWith(unzip + QLatin1Char('/')))
            std::abort();
        struct stat st {};
        if (path.startsWith(unzip + QLatin1Char('/')) && ::lstat(QFile::encodeName(path).constData(), &st) == 0
            && S_ISREG(st.st_mode)) {
            written += st.st_size;
            if (st.st_mode & 07022)
                std::abort();
        }
    }
    if (written > kBudget)
        std::abort();
    return 0;
}
