/*
 * Checks the HVUtils helpers: JID splitting and building, millisecond timestamps, object ids,
 * image detection by suffix, and random characters and integers. initTestCase stores the IM domain
 * in the HVConfiger singleton first, and the JID checks depend on it. Table-driven tests take
 * their rows from the matching _data slot; the random ones draw many samples and check bounds and
 * spread.
 */
#include "HVConfiger.h"
#include "HVFileInfo.h"
#include "HVUtils.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

class tst_HVUtils : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void jids_data();
    void jids();
    void timestamps_data();
    void timestamps();
    void currentTimestamp();
    void guid();
    void imageFiles_data();
    void imageFiles();
    void randomValues();
};

void tst_HVUtils::initTestCase()
{
    // Qt Test runs this slot once, ahead of the tests. Changing the domain here breaks the JID
    // expectations, which are written for it.
    HVConfiger::instance()->setImServer(QStringLiteral("im.example.com"), QStringLiteral("127.0.0.1"), 5222);
}

void tst_HVUtils::jids_data()
{
    QTest::addColumn<QString>("jid");
    QTest::addColumn<QString>("id");
    QTest::newRow("user") << QStringLiteral("10086@im.example.com") << QStringLiteral("10086");
    QTest::newRow("with resource") << QStringLiteral("10086@im.example.com/tkpc") << QStringLiteral("10086");
    // With nothing before the @ there is no id to cut out, so the text comes back whole, not as an
    // empty string.
    QTest::newRow("domain at start") << QStringLiteral("@im.example.com") << QStringLiteral("@im.example.com");
    QTest::newRow("other domain") << QStringLiteral("10086@other.org") << QStringLiteral("10086@other.org");
    // The domain is matched case-sensitively, so this JID counts as foreign and stays unchanged.
    QTest::newRow("case differs") << QStringLiteral("10086@IM.example.com") << QStringLiteral("10086@IM.example.com");
}

void tst_HVUtils::jids()
{
    QFETCH(QString, jid);
    QFETCH(QString, id);
    QCOMPARE(HVUtils::getIdFromJid(jid), id);
    QCOMPARE(HVUtils::getJidString(QStringLiteral("10086")), QStringLiteral("10086@im.example.com"));
}

void tst_HVUtils::timestamps_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<quint64>("expected");
    const QDateTime base(QDate(2023, 5, 6), QTime(7, 8, 9), Qt::UTC);
    const quint64 secs = quint64(base.toSecsSinceEpoch());
    // The millisecond part has to keep its place value: 7 ms after second S is S * 1000 + 7, that
    // is S followed by 007.
    QTest::newRow("7 ms") << base.addMSecs(7) << secs * 1000 + 7;
    QTest::newRow("0 ms") << base << secs * 1000;
    QTest::newRow("999 ms") << base.addMSecs(999) << secs * 1000 + 999;
    // The same instant shown at UTC+8 must give the same number, since the offset moves the wall
    // clock and not the epoch time.
    QTest::newRow("local zone") << base.addMSecs(120).toOffsetFromUtc(8 * 3600) << secs * 1000 + 120;
    QTest::newRow("epoch") << QDateTime::fromMSecsSinceEpoch(5, Qt::UTC) << quint64(5);
    QTest::newRow("invalid") << QDateTime() << quint64(0);
    // The text "-2000" reads as no unsigned number.
    QTest::newRow("before the epoch") << QDateTime::fromMSecsSinceEpoch(-2000, Qt::UTC) << quint64(0);
}

void tst_HVUtils::timestamps()
{
    QFETCH(QDateTime, when);
    QFETCH(quint64, expected);
    QCOMPARE(HVUtils::getTimestamp(when), expected);
}

void tst_HVUtils::currentTimestamp()
{
    const quint64 before = quint64(QDateTime::currentMSecsSinceEpoch());
    const quint64 now = HVUtils::getCurrentTimestamp();
    const quint64 after = quint64(QDateTime::currentMSecsSinceEpoch());
    QVERIFY(now >= before && now <= after);
}

void tst_HVUtils::guid()
{
    const QRegularExpression form(QStringLiteral("^[0-9a-f]{32}$"));
    QSet<QString> seen;
    for (int i = 0; i < 100; ++i) {
        const QString id = HVUtils::createObjGuid();
        QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
        seen.insert(id);
    }
    // A repeated id would collapse in the set and leave fewer than 100 entries.
    QCOMPARE(seen.size(), 100);
}

void tst_HVUtils::imageFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("image");
    QTest::newRow("png") << QStringLiteral("/tmp/a.png") << true;
    QTest::newRow("JPG") << QStringLiteral("/tmp/a.JPG") << true;
    QTest::newRow("jpeg") << QStringLiteral("a.jpeg") << true;
    QTest::newRow("bmp") << QStringLiteral("a.bmp") << true;
    QTest::newRow("gif") << QStringLiteral("a.Gif") << true;
    QTest::newRow("webp") << QStringLiteral("a.webp") << false;
    // The name is png but no dot precedes it, so there is no suffix to judge by.
    QTest::newRow("no suffix") << QStringLiteral("/tmp/png") << false;
    QTest::newRow("empty") << QString() << false;
}

void tst_HVUtils::imageFiles()
{
    QFETCH(QString, path);
    QFETCH(bool, image);
    HVFileInfo info;
    info.local_path = path;
    QCOMPARE(HVUtils::isImgFile(info), image);
}

void tst_HVUtils::randomValues()
{
    const QString alphabet = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz");
    QSet<QChar> chars;
    for (int i = 0; i < 2000; ++i) {
        const QChar c = HVUtils::getRandChar();
        QVERIFY(alphabet.contains(c));
        chars.insert(c);
    }
    // The alphabet has 36 characters. More than 30 in 2000 draws leaves room for chance, yet
    // catches a generator stuck on a few.
    QVERIFY(chars.size() > 30);

    int lowest = 60000;
    for (int i = 0; i < 20000; ++i) {
        const int port = HVUtils::getRandomInterger(30000, 60000);
        // The upper bound is exclusive, which is why the range 4 to 5 further down can only yield
        // 4.
        QVERIFY(port >= 30000 && port < 60000);
        lowest = qMin(lowest, port);
    }
    QVERIFY(lowest < 31000);
    QCOMPARE(HVUtils::getRandomInterger(4, 5), 4);
    // An empty range must not divide by zero.
    QCOMPARE(HVUtils::getRandomInterger(7, 7), 7);
}

QTEST_GUILESS_MAIN(tst_HVUtils)
#include "tst_hvutils.moc"
