/*
 * Checks how a user's phone and a subfolder name become a folder on disk, and that emptying a
 * folder reaches everything in it but nothing behind its links. The path tests set the phone on
 * the user object of the HVPlatform instance and then ask getUserFileDir, which is given only the
 * subfolder. The clearing tests build a small tree under the test home, call clearFolderFiles and
 * look at what is left.
 */
#include "HVPlatform.h"
#include "HVUser.h"
#include "IContextService.h"
#include "TestHome.h"
#include "UserFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

class TestUserFiles : public QObject
{
    Q_OBJECT

private slots:
    void userFileDir_data();
    void userFileDir();
    void clearFolderFilesEmptiesTree();
    void clearFolderFilesKeepsLinkTargets();
    void clearFolderFilesOnMissingFolder();

private:
    // One home serves all the tests, so each clearing test needs a folder name of its own.
    TestHome m_home;
};

void TestUserFiles::userFileDir_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("sub");
    QTest::addColumn<bool>("made");

    QTest::newRow("phone and sub") << "13800000000"
                                   << "avatar" << true;
    QTest::newRow("dash and underscore") << "a-b_c"
                                         << "logo_1" << true;
    QTest::newRow("no phone yet") << ""
                                  << "avatar" << false;
    // Joined in as it is, this would give rec/files/../../etc/avatar, which is etc/avatar in the
    // home and outside rec/files.
    QTest::newRow("phone climbing up") << "../../etc"
                                       << "avatar" << false;
    QTest::newRow("phone with slash") << "138/x"
                                      << "avatar" << false;
    // Here the joined path would end at rec/files itself, the parent of the phone folders.
    QTest::newRow("sub climbing up") << "13800000000"
                                     << ".." << false;
    QTest::newRow("empty sub") << "13800000000"
                               << "" << false;
}

void TestUserFiles::userFileDir()
{
    QFETCH(QString, phone);
    QFETCH(QString, sub);
    QFETCH(bool, made);

    HVPlatform::instance()->getContextService()->GetMySelf()->setPhone(phone);
    const QString dir = getUserFileDir(sub);
    if (!made) {
        QVERIFY(dir.isEmpty());
        return;
    }
    QCOMPARE(dir, QStringLiteral("%1/rec/files/%2/%3/").arg(m_home.path(), phone, sub));
    QVERIFY(QFileInfo(dir).isDir());
    // The folder exists by now, and asking again must give the same path.
    QCOMPARE(getUserFileDir(sub), dir);
}

void TestUserFiles::clearFolderFilesEmptiesTree()
{
    const QString top = m_home.filePath("clear");
    QVERIFY(m_home.writeFile("clear/a.png", "a"));
    QVERIFY(m_home.writeFile("clear/.hidden", "h"));
    QVERIFY(m_home.writeFile("clear/sub/deeper/b.png", "b"));
    QVERIFY(QDir().mkpath(top + "/empty/empty2/empty3"));
    // QFileInfo::exists() is false for a link to nothing, so a clear that asks it first would
    // leave this one behind.
    QVERIFY(QFile::link(top + "/nowhere", top + "/dangling"));

    clearFolderFiles(top);
    QVERIFY(QFileInfo(top).isDir());
    // Hidden lists .hidden and System lists broken links; without these filters such leftovers
    // would go unseen.
    QCOMPARE(QDir(top).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
}

void TestUserFiles::clearFolderFilesKeepsLinkTargets()
{
    // Links to a folder and a file elsewhere go; what they point at stays.
    QVERIFY(m_home.writeFile("outside/keep.txt", "keep"));
    QVERIFY(m_home.writeFile("outside/dir/keep2.txt", "keep"));
    const QString top = m_home.filePath("clear2");
    QVERIFY(QDir().mkpath(top));
    QVERIFY(QFile::link(m_home.filePath("outside/dir"), top + "/dirlink"));
    QVERIFY(QFile::link(m_home.filePath("outside/keep.txt"), top + "/filelink"));

    clearFolderFiles(top);
    QVERIFY(QDir(top).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    QVERIFY(QFileInfo::exists(m_home.filePath("outside/keep.txt")));
    QVERIFY(QFileInfo::exists(m_home.filePath("outside/dir/keep2.txt")));
}

void TestUserFiles::clearFolderFilesOnMissingFolder()
{
    const QString missing = m_home.filePath("missing");
    clearFolderFiles(missing);
    // QDir takes an empty path for the current directory, so this is a different case from a
    // missing folder.
    clearFolderFiles(QString());
    QVERIFY(!QFileInfo::exists(missing));
}

QTEST_GUILESS_MAIN(TestUserFiles)
#include "tst_userfiles.moc"
