/*
 * Checks that two key-to-value stores replace the earlier value when a key is written again, and
 * that a key never written reads back as a null or empty string.
 */
#include "HVFileInfo.h"
#include "HVOssDownloadDB.h"
#include "KeyValueDB.h"
#include "TestHome.h"

#include <QtTest>

class TestStoreTables : public QObject
{
    Q_OBJECT

private slots:
    void downloadTableMapsUrlToLocalPath();
    void keyValueTable();
};

void TestStoreTables::downloadTableMapsUrlToLocalPath()
{
    TestHome home;
    HVOssDownloadDB db;
    QVERIFY(db.getLocal("chat/a.png").isNull());

    HVFileInfo info;
    info.url = "chat/a.png";
    info.local_path = "/tmp/one.png";
    db.addRecord(info);
    info.local_path = "/tmp/two.png";
    db.addRecord(info);
    QCOMPARE(db.getLocal("chat/a.png"), QStringLiteral("/tmp/two.png"));
    QVERIFY(QFile::exists(home.filePath("localdb/downloadfile.db")));
}

void TestStoreTables::keyValueTable()
{
    TestHome home;
    KeyValueDB db("settings");
    // QString equality treats null and empty alike, so either passes here, unlike the isNull check
    // in the other test.
    QCOMPARE(db.getValue("absent"), QString());
    db.setValue("theme", "dark");
    db.setValue("theme", "light");
    db.setValue("lang", "zh_CN");
    QCOMPARE(db.getValue("theme"), QStringLiteral("light"));
    QCOMPARE(db.getValue("lang"), QStringLiteral("zh_CN"));
    // Opened while db is still alive, so the value must be visible beyond the object that wrote
    // it.
    KeyValueDB reopened("settings");
    QCOMPARE(reopened.getValue("theme"), QStringLiteral("light"));
}

QTEST_GUILESS_MAIN(TestStoreTables)
#include "tst_storetables.moc"
