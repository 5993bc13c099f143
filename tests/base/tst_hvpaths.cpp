/*
 * Checks that folders and files are made readable by their owner only, and that the base folder
 * stays the same once it is pinned. The permission tests work in a temporary home and compare Unix
 * modes. The pinning test changes the process's current folder and environment, which every later
 * test would see, so it restores both on leaving.
 */
#include "HvPaths.h"
#include "TestHome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

class TestHvPaths : public QObject
{
    Q_OBJECT

private slots:
    void privateFoldersAndFiles();
    void protectFoldersNarrowsOnlyWhatExists();
    void pinnedBaseDirReachesProgramsStartedElsewhere_data();
    void pinnedBaseDirReachesProgramsStartedElsewhere();
};

void TestHvPaths::privateFoldersAndFiles()
{
    TestHome home;
    // Every folder made on the way is private.
    QVERIFY(HvPaths::makePrivateDir(home.filePath("rec/files")));
    // The parent was created on the way, so its mode counts as much as that of the folder asked
    // for.
    QCOMPARE(TestHome::unixMode(home.filePath("rec")), 0700);
    QCOMPARE(TestHome::unixMode(home.filePath("rec/files")), 0700);

    const QString file = home.filePath("rec/files/a.txt");
    // No such file exists yet, so the call has to create it as well as set its mode.
    QVERIFY(HvPaths::makePrivateFile(file));
    QCOMPARE(TestHome::unixMode(file), 0600);
    QVERIFY(home.writeFile("rec/files/b.txt", "x"));
    // Widens the file to 0644, so that the next call has something to narrow.
    QVERIFY(QFile::setPermissions(home.filePath("rec/files/b.txt"),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    QVERIFY(HvPaths::makePrivateFile(home.filePath("rec/files/b.txt")));
    QCOMPARE(TestHome::unixMode(home.filePath("rec/files/b.txt")), 0600);
    QFile kept(home.filePath("rec/files/b.txt"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // Narrowing an existing file must not truncate it.
    QCOMPARE(kept.readAll(), QByteArray("x"));
}

void TestHvPaths::protectFoldersNarrowsOnlyWhatExists()
{
    TestHome home;
    QVERIFY(QDir().mkpath(home.filePath("logs")));
    // This is mode 0755; only the owner's bits may remain, giving 0700.
    QVERIFY(QFile::setPermissions(home.filePath("logs"),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther));
    HvPaths::protectFolders();
    QCOMPARE(TestHome::unixMode(home.filePath("logs")), 0700);
    // A folder that is missing must not be created as a side effect.
    QVERIFY(!QFileInfo::exists(home.filePath("localdb")));
}

void TestHvPaths::pinnedBaseDirReachesProgramsStartedElsewhere_data()
{
    QTest::addColumn<QString>("given"); // relative to the start folder, or absolute
    QTest::addColumn<QString>("expected"); // the same, relative to the start folder
    QTest::newRow("relative") << "run/home3" << "run/home3";
    // "run/.." cancels out and the last slash goes, which leaves "home4".
    QTest::newRow("dot segments") << "./run/../home4/" << "home4";
    // The start folder is known only when the test runs, so "@" stands for it until then.
    QTest::newRow("absolute") << "@/abs/home5" << "abs/home5";
}

void TestHvPaths::pinnedBaseDirReachesProgramsStartedElsewhere()
{
    QFETCH(QString, given);
    QFETCH(QString, expected);
    QTemporaryDir start;
    QTemporaryDir elsewhere;
    QVERIFY(start.isValid() && elsewhere.isValid());
    // Resolves symbolic links, since the current folder is reported without them and the path
    // comparison would otherwise fail on a linked temporary folder.
    const QString startDir = QDir(start.path()).canonicalPath();
    given.replace(QLatin1Char('@'), startDir);
    const QByteArray savedHome = qgetenv(HvPaths::kHomeVariable);
    const QString savedDir = QDir::currentPath();
    // A failed check returns from the function at once, so the restoring is tied to the scope. The
    // guard is declared after the temporary folders and so runs before they are removed.
    const auto restore = qScopeGuard([&] {
        qputenv(HvPaths::kHomeVariable, savedHome);
        QDir::setCurrent(savedDir);
    });

    QVERIFY(QDir::setCurrent(startDir));
    qputenv(HvPaths::kHomeVariable, given.toUtf8());
    // Has to come after the folder and the variable are set: a relative value is resolved against
    // the folder that is current at this moment.
    HvPaths::pinBaseDir();
    const QString wanted = startDir + QLatin1Char('/') + expected;
    QCOMPARE(HvPaths::baseDir(), wanted);

    // A restart runs in the program's folder: it still names the same base.
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    QCOMPARE(HvPaths::baseDir(), wanted);
    QProcess child;
    child.setWorkingDirectory(elsewhere.path());
    // The child inherits the environment, so it prints the full path only if pinning wrote that
    // back to the variable. printf adds no newline, which allows an exact comparison.
    child.start(QStringLiteral("/bin/sh"), { QStringLiteral("-c"), QStringLiteral("printf %s \"$QUORVEL_HOME\"") });
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), wanted);
}

QTEST_GUILESS_MAIN(TestHvPaths)
#include "tst_hvpaths.moc"
