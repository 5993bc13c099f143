// Files opened for an upload: once, where the check looks at them.
#include "JsOperationsParts.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace JsOperationsParts {

std::shared_ptr<QFile> openRegularFile(const QString& path, QString* opened)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    auto file = std::make_shared<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    // The kernel names the file it opened.
    char target[4096];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t length = ::readlink(link.constData(), target, sizeof target);
    if (length <= 0 || size_t(length) >= sizeof target)
        return nullptr;
    *opened = QFile::decodeName(QByteArray(target, int(length)));
    return file;
}

QString openedFilePath(const QFile& file)
{
    return QStringLiteral("/proc/self/fd/%1").arg(file.handle());
}

} // namespace JsOperationsParts
