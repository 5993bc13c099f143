#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A fresh, private QUORVEL_HOME for one test (or one test class): every path
// the program writes lands in a temporary folder that is removed afterwards.
class TestHome final
{
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    QString path() const { return m_dir.path(); }
    QString filePath(const QString& relative) const { return m_dir.filePath(relative); }

    // Writes a file below the home, creating its folders.
    bool writeFile(const QString& relative, const QByteArray& content) const;

    // The POSIX permission bits of a file or folder (0600, 0755...), -1 when missing.
    static int unixMode(const QString& path);

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};
