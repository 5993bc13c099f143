/*
 * Points the environment variable named by HvPaths::kHomeVariable at a new temporary folder for as
 * long as the object lives, puts the earlier state back on destruction, and offers helpers to
 * write files below that folder and to read permission bits.
 */
#include "TestHome.h"

#include "HvPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TestHome::TestHome()
    : m_dir(QDir::tempPath() + QStringLiteral("/quorvel-test-XXXXXX"))
{
    // Read before qputenv() replaces the value. qgetenv() gives an empty array both for an unset
    // and for an empty variable, so the flag is what lets the destructor choose between unsetting
    // and restoring.
    m_hadPrevious = qEnvironmentVariableIsSet(HvPaths::kHomeVariable);
    m_previous = qgetenv(HvPaths::kHomeVariable);
    qputenv(HvPaths::kHomeVariable, m_dir.path().toUtf8());
}

TestHome::~TestHome()
{
    if (m_hadPrevious)
        qputenv(HvPaths::kHomeVariable, m_previous);
    else
        qunsetenv(HvPaths::kHomeVariable);
}

bool TestHome::writeFile(const QString& relative, const QByteArray& content) const
{
    const QString path = filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

int TestHome::unixMode(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return -1;
    const QFileDevice::Permissions p = info.permissions();
    int mode = 0;
    const std::pair<QFileDevice::Permission, int> bits[]
        = { { QFileDevice::ReadOwner, 0400 }, { QFileDevice::WriteOwner, 0200 }, { QFileDevice::ExeOwner, 0100 },
              { QFileDevice::ReadGroup, 040 }, { QFileDevice::WriteGroup, 020 }, { QFileDevice::ExeGroup, 010 },
              { QFileDevice::ReadOther, 04 }, { QFileDevice::WriteOther, 02 }, { QFileDevice::ExeOther, 01 } };
    // The octal values are or-ed together: owner read and write plus group read give 0400 | 0200 |
    // 040 = 0640.
    for (const auto& bit : bits) {
        if (p.testFlag(bit.first))
            mode |= bit.second;
    }
    return mode;
}
