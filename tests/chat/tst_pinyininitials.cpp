// The pinyin initials key: GB 2312 level-1 characters give their initial,
// ASCII stays, everything else gives nothing, whatever the process's locale.
#include <QTextCodec>
#include <QtTest>

#include "PinyinInitials.h"

// Checks getPinyinInitials on whole strings and pinyinInitialOfGbCode on single GB codes. Each
// _data slot fills a table whose rows Qt Test feeds one by one to the slot of the matching name.
// initTestCase runs before them and sets the locale codec for the whole process, so every row is
// judged under UTF-8.
class TestPinyinInitials : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void initials_data();
    void initials();
    void rangeBounds_data();
    void rangeBounds();
};

void TestPinyinInitials::initTestCase()
{
    // The program runs under a UTF-8 locale; the key must not depend on it.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
}

void TestPinyinInitials::initials_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("chinese and ascii") << QStringLiteral("汽车配件abc") << QStringLiteral("QCPJabc");
    QTest::newRow("two characters") << QStringLiteral("中国") << QStringLiteral("ZG");
    QTest::newRow("space, hyphen and digit stay") << QStringLiteral("北京 汽配-1") << QStringLiteral("BJ QP-1");
    // This character and the one in the next row are neighbours in GB 2312, 0xCBF9 and 0xCBFA, so
    // a boundary that is off by one fails one of the two rows.
    QTest::newRow("last code of S") << QStringLiteral("所") << QStringLiteral("S");
    QTest::newRow("first code of T") << QStringLiteral("塌") << QStringLiteral("T");
    // Level 2 is ordered by radical and stroke, not by sound, so no code range there could give an
    // initial.
    QTest::newRow("level-2 character") << QStringLiteral("亍") << QString();
    QTest::newRow("full-width letter") << QStringLiteral("Ａ") << QString();
    QTest::newRow("lower case kept") << QStringLiteral("abc") << QStringLiteral("abc");
    // Outside GBK: no replacement character sneaks in.
    QTest::newRow("emoji and hangul") << QStringLiteral("a😀한b") << QStringLiteral("ab");
}

void TestPinyinInitials::initials()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(getPinyinInitials(text), expected);
}

void TestPinyinInitials::rangeBounds_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("letter");

    QTest::newRow("first A") << 0xB0A1 << int('A');
    // 0xB0C4 and the next row's 0xB0C5 are adjacent codes, which pins the A/B boundary from both
    // sides.
    QTest::newRow("last A") << 0xB0C4 << int('A');
    QTest::newRow("first B") << 0xB0C5 << int('B');
    QTest::newRow("O") << 0xC5B6 << int('O');
    QTest::newRow("last Z") << 0xD7F9 << int('Z');
    // Zero stands for no initial; this code and 0xB0A0 lie one step outside the table's two ends.
    QTest::newRow("after Z") << 0xD7FA << 0;
    QTest::newRow("before A") << 0xB0A0 << 0;
    QTest::newRow("ascii") << int('q') << int('q');
    QTest::newRow("zero") << 0 << 0;
    QTest::newRow("high single byte") << 0x80 << 0;
}

void TestPinyinInitials::rangeBounds()
{
    QFETCH(int, code);
    QFETCH(int, letter);
    // Both sides are int because QCOMPARE needs equal types, and a failure then prints numbers.
    QCOMPARE(int(pinyinInitialOfGbCode(quint16(code))), letter);
}

QTEST_GUILESS_MAIN(TestPinyinInitials)
#include "tst_pinyininitials.moc"
