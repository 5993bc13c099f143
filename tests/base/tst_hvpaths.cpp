#include "HvPaths.h"
#include "TestHome.h"

#include <QDir>
#include <QFile>
#include <QtTest>

class TestHvPaths : public QObject
{
    Q_OBJECT

private slots:
    void privateFoldersAndFiles();
    void protectFoldersNarrowsOnlyWhatExists();
};

void TestHvPaths::privateFoldersAndFiles()
{
    TestHome home;
    // Every folder made on the way is private.
    QVERIFY(HvPaths::makePrivateDir(home.filePath("rec/files")));
    QCOMPARE(TestHome::unixMode(home.filePath("rec")), 0700);
    QCOMPARE(TestHome::unixMode(home.filePath("rec/files")), 0700);

    const QString file = home.filePath("rec/files/a.txt");
    QVERIFY(HvPaths::makePrivateFile(file));
    QCOMPARE(TestHome::unixMode(file), 0600);
    QVERIFY(home.writeFile("rec/files/b.txt", "x"));
    QVERIFY(QFile::setPermissions(home.filePath("rec/files/b.txt"),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    QVERIFY(HvPaths::makePrivateFile(home.filePath("rec/files/b.txt")));
    QCOMPARE(TestHome::unixMode(home.filePath("rec/files/b.txt")), 0600);
    QFile kept(home.filePath("rec/files/b.txt"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("x"));
}

void TestHvPaths::protectFoldersNarrowsOnlyWhatExists()
{
    TestHome home;
    QVERIFY(QDir().mkpath(home.filePath("logs")));
    QVERIFY(QFile::setPermissions(home.filePath("logs"),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther));
    HvPaths::protectFolders();
    QCOMPARE(TestHome::unixMode(home.filePath("logs")), 0700);
    QVERIFY(!QFileInfo::exists(home.filePath("localdb")));
}

QTEST_GUILESS_MAIN(TestHvPaths)
#include "tst_hvpaths.moc"
