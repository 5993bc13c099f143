#include "TestHome.h"

#include "HvPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TestHome::TestHome()
    : m_dir(QDir::tempPath() + QStringLiteral("/quorvel-test-XXXXXX"))
{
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
