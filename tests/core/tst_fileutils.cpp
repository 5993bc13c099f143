/*
 * Exercises the file helpers that install a package: unpack a zip, back up the program's files it
 * will replace, move the new files in and restore the old ones. The archive tests expect a damaged
 * or escaping zip to yield an empty list and leave nothing behind. The lists and maps tie the
 * steps together: the paths from unzipFile feed backupFiles, and the backups and moved targets
 * feed restoreBackup. Each test builds its own files in a numbered folder, so none sees what
 * another left.
 */
#include "FileUtils.h"

#include "TestHome.h"
#include "ZipFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>
#include <QtTest>

using Entries = QList<QPair<QString, QByteArray>>;

class TestFileUtils : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void unzipListsEveryEntry();
    void hostileArchivesAreRefused_data();
    void hostileArchivesAreRefused();
    void damagedDirectoryIsRefused();
    void recreateFolderEmpties();
    void installAndRestore();
    void newFilesOnlyRecordNoBackup();
    void failedMoveIsLeftOut();

private:
    // Each test works in a folder of its own below the class's home.
    QString path(const QString& relative) const { return m_home->filePath(caseFolder() + relative); }
    bool write(const QString& relative, const QByteArray& data) const
    {
        return m_home->writeFile(caseFolder() + relative, data);
    }
    QString caseFolder() const { return QString::number(m_case) + QLatin1Char('/'); }

    std::unique_ptr<TestHome> m_home;
    // Raised by init before each test and each data row, so the first one works in "1/" and the
    // next in "2/".
    int m_case = 0;
};

void TestFileUtils::initTestCase()
{
    m_home = std::make_unique<TestHome>();
}

void TestFileUtils::init()
{
    ++m_case;
    // An empty relative path gives the case folder itself, which writeZip and the helpers can then
    // use.
    QDir().mkpath(path(QString()));
}

void TestFileUtils::unzipListsEveryEntry()
{
    const QString zip = path(QStringLiteral("p.zip"));
    QVERIFY(writeZip(zip,
        Entries { { "static/", {} }, { "static/jzt/", {} }, { "static/jzt/a.html", "<p>a</p>" },
            { "static/b.js", "b();" } }));
    const QString target = path(QStringLiteral("unzip"));
    const QStringList listed = unzipFile(zip, target);
    // The comparison covers order too: paths come in archive order, absolute, and folders lose
    // their trailing slash.
    QCOMPARE(listed,
        QStringList(
            { target + "/static", target + "/static/jzt", target + "/static/jzt/a.html", target + "/static/b.js" }));
    QCOMPARE(readAll(target + "/static/jzt/a.html"), QByteArray("<p>a</p>"));
    QCOMPARE(readAll(target + "/static/b.js"), QByteArray("b();"));
    QVERIFY(QFileInfo(target + "/static/jzt").isDir());
}

void TestFileUtils::hostileArchivesAreRefused_data()
{
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QString>("escaped"); // relative to the home: must not appear

    // From unzip/static the two parent segments climb to unzip and then to the case folder, where
    // evil.txt would land.
    QTest::newRow("parent segments") << Entries { { "static/ok.txt", "ok" }, { "static/../../evil.txt", "x" } }
                                     << "evil.txt";
    QTest::newRow("leading parent") << Entries { { "../evil.txt", "x" } } << "evil.txt";
    // An absolute name would ignore the target and land directly in the home, not in the case
    // folder.
    QTest::newRow("absolute") << Entries { { "static/ok.txt", "ok" }, { m_home->filePath("abs.txt"), "x" } }
                              << "abs.txt";
    // The path to check lies inside the target here: the link itself must not be made, wherever it
    // points.
    QTest::newRow("symbolic link") << Entries { { "static/link -> /etc/passwd", {} } } << "unzip/static/link";
    // The second entry would be written through the link into "outside", which the test creates
    // first so that such a write could succeed.
    QTest::newRow("link then file through it") << Entries { { "static/dir -> " + m_home->filePath("outside"), {} },
        { "static/dir/evil.txt", "x" } } << "outside/evil.txt";
    // This name would stay inside the target, so the check that the target is still empty is the
    // one that counts.
    QTest::newRow("dot prefix") << Entries { { "./static/x.txt", "x" } } << "static/x.txt";
    // Backslashes separate folders on Windows and are plain characters elsewhere; the archive has
    // to be refused either way.
    QTest::newRow("backslashes") << Entries { { "static\\..\\..\\evil.txt", "x" } } << "evil.txt";
}

void TestFileUtils::hostileArchivesAreRefused()
{
    QFETCH(Entries, entries);
    QFETCH(QString, escaped);
    QDir().mkpath(m_home->filePath(QStringLiteral("outside")));
    const QString zip = path(QStringLiteral("hostile.zip"));
    QVERIFY(writeZip(zip, entries));
    const QString target = path(QStringLiteral("unzip"));
    QDir().mkpath(target);

    QVERIFY(unzipFile(zip, target).isEmpty());
    // The path is tried below both folders, because relative names escape to the case folder and
    // the absolute one to the home.
    QVERIFY(!QFileInfo::exists(path(escaped)));
    QVERIFY(!QFileInfo::exists(m_home->filePath(escaped)));
    // Refused whole: not even the harmless entries are unpacked.
    QVERIFY(QDir(target).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System));
}

void TestFileUtils::damagedDirectoryIsRefused()
{
    const QString zip = path(QStringLiteral("damaged.zip"));
    QVERIFY(writeZip(zip, Entries { { "static/a.txt", QByteArray(5000, 'a') } }));
    QFile file(zip);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray data = file.readAll();
    // This signature opens a central directory record, which follows the file data, hence a
    // position above zero. The record keeps the uncompressed size as four little-endian bytes at
    // offset 24.
    const int directory = data.indexOf(QByteArrayLiteral("PK\x01\x02"));
    QVERIFY(directory > 0);
    // An uncompressed size QZipReader would inflate towards for ever.
    qToLittleEndian<quint32>(0xFFFFFFF0u, data.data() + directory + 24);
    // readAll left the position at the end. The data has kept its length, so writing from the
    // start replaces the whole file.
    file.seek(0);
    file.write(data);
    file.close();

    QVERIFY(unzipFile(zip, path(QStringLiteral("unzip"))).isEmpty());
    // A missing archive gives the same empty list as a damaged one.
    QVERIFY(unzipFile(path(QStringLiteral("missing.zip")), path(QStringLiteral("unzip"))).isEmpty());
}

void TestFileUtils::recreateFolderEmpties()
{
    QVERIFY(write(QStringLiteral("work/a/b.txt"), "b"));
    recreateFolder(path(QStringLiteral("work")));
    QVERIFY(QFileInfo(path(QStringLiteral("work"))).isDir());
    QVERIFY(QDir(path(QStringLiteral("work"))).isEmpty());
    // A folder that does not exist yet is created together with its missing parent.
    recreateFolder(path(QStringLiteral("new/deep")));
    QVERIFY(QFileInfo(path(QStringLiteral("new/deep"))).isDir());
}

void TestFileUtils::installAndRestore()
{
    const QString program = path(QStringLiteral("program"));
    QVERIFY(write(QStringLiteral("program/static/old.js"), "old"));
    QVERIFY(write(QStringLiteral("program/static/keep.js"), "keep"));
    const QString zip = path(QStringLiteral("p.zip"));
    // One file replaces an existing one, one is new in a folder the program lacks, and keep.js is
    // not in the package at all.
    QVERIFY(writeZip(
        zip, Entries { { "static/", {} }, { "static/old.js", "new" }, { "static/deep/er/added.js", "added" } }));
    const QString unpack = path(QStringLiteral("work/unzip"));
    const QStringList listed = unzipFile(zip, unpack);
    // Only the archive's own entries count: static/deep and static/deep/er are created but not
    // listed.
    QCOMPARE(listed.size(), 3);

    QMap<QString, QString> backups;
    const QString backupFolder = path(QStringLiteral("work/bak"));
    backupFiles(backupFolder, unpack, listed, backups, program);
    // The map leads from the program's file to its copy. added.js has nothing to save and keep.js
    // is not in the package, so one pair remains.
    QCOMPARE(backups, (QMap<QString, QString> { { program + "/static/old.js", backupFolder + "/static/old.js" } }));
    QCOMPARE(readAll(backupFolder + "/static/old.js"), QByteArray("old"));

    QStringList moved;
    moveFolder(unpack, program, moved);
    // Sorted so that the comparison does not depend on the order in which the folder is walked.
    moved.sort();
    QCOMPARE(moved, QStringList({ program + "/static/deep/er/added.js", program + "/static/old.js" }));
    QCOMPARE(readAll(program + "/static/old.js"), QByteArray("new"));
    QCOMPARE(readAll(program + "/static/deep/er/added.js"), QByteArray("added"));
    QCOMPARE(readAll(program + "/static/keep.js"), QByteArray("keep"));

    // moved also names added.js, which has no backup; that does not make the restore fail.
    QVERIFY(restoreBackup(backups, moved));
    QCOMPARE(readAll(program + "/static/old.js"), QByteArray("old"));
    // Files the package added have no backup and stay.
    QCOMPARE(readAll(program + "/static/deep/er/added.js"), QByteArray("added"));
    // A target that was not moved keeps what it has.
    QVERIFY(restoreBackup(backups, {}));
}

void TestFileUtils::newFilesOnlyRecordNoBackup()
{
    const QString zip = path(QStringLiteral("p.zip"));
    QVERIFY(writeZip(zip, Entries { { "static/n1.js", "1" }, { "static/n2.js", "2" } }));
    const QString unpack = path(QStringLiteral("unzip"));
    const QStringList listed = unzipFile(zip, unpack);
    QMap<QString, QString> backups;
    // This case has no program folder, so no listed file has a counterpart to save.
    backupFiles(path(QStringLiteral("bak")), unpack, listed, backups, path(QStringLiteral("program")));
    QVERIFY(backups.isEmpty());
}

void TestFileUtils::failedMoveIsLeftOut()
{
    const QString program = path(QStringLiteral("program"));
    QVERIFY(write(QStringLiteral("src/static/a.js"), "a"));
    QVERIFY(write(QStringLiteral("src/static/b.js"), "b"));
    // A folder with content where the file should go cannot be replaced.
    QVERIFY(write(QStringLiteral("program/static/b.js/inside"), "x"));

    // QTest fails the test if this message never comes, so the pattern has to follow the logged
    // text letter for letter.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^move .*/src/static/b\\.js faild$"));
    QStringList moved;
    moveFolder(path(QStringLiteral("src")), program, moved);
    // The failure of b.js does not stop a.js, and only targets that were really replaced are
    // reported, which is what restoreBackup relies on.
    QCOMPARE(moved, QStringList { program + "/static/a.js" });
    QCOMPARE(readAll(program + "/static/b.js/inside"), QByteArray("x"));
}

QTEST_GUILESS_MAIN(TestFileUtils)
#include "tst_fileutils.moc"
