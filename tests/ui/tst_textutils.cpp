/*
 * Runs CHVTextUtils over short texts and checks how it cuts them into tokens, which links it finds
 * and which tokens belong to a link or a keyword. The object keeps a reading position: nextToken
 * moves it on until hasMore is false, and the tests ask isInLink and isInKey right after taking
 * the token in question. Table-driven tests get their cases from the _data slot of the same name.
 */
#include <QtTest>

#include "CHVTextUtils.h"

class TestTextUtils : public QObject
{
    Q_OBJECT

private slots:
    void tokens_data();
    void tokens();
    void links_data();
    void links();
    void tokenInLink();
    void keywordPositions_data();
    void keywordPositions();
    void characterClasses();
    void copyKeepsState();
};

void TestTextUtils::tokens_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("tokens");
    // A run of Latin letters stays together, while each Chinese character is a token of its own.
    QTest::newRow("latin chinese latin") << "abc中国xyz" << QStringList { "abc", "中", "国", "xyz" };
    QTest::newRow("digits and spaces") << "ab12 3" << QStringList { "ab12", " ", "3" };
    // Carriage return and line feed are not joined into one token.
    QTest::newRow("line break") << "a\r\nb" << QStringList { "a", "\r", "\n", "b" };
    // The é is outside ASCII but must not split the word; the exclamation mark does.
    QTest::newRow("latin-1 letters") << QString::fromUtf8("café!") << QStringList { QString::fromUtf8("café"), "!" };
    QTest::newRow("empty") << "" << QStringList {};
}

void TestTextUtils::tokens()
{
    QFETCH(QString, text);
    QFETCH(QStringList, tokens);
    CHVTextUtils utils(text, QString(), true);
    QStringList got;
    while (utils.hasMore())
        got << utils.nextToken();
    QCOMPARE(got, tokens);
    // Reading past the end gives an empty string.
    QCOMPARE(utils.nextToken(), QString());
}

void TestTextUtils::links_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("search");
    QTest::addColumn<QList<int>>("positions");
    QTest::addColumn<QStringList>("texts");
    // Positions count characters from 0: four stand before the link. The link ends at the space.
    QTest::newRow("www") << "看看这个www.example.com/a?b=1 好" << true << QList<int> { 4 }
                         << QStringList { "www.example.com/a?b=1" };
    // The first link has 13 characters; with a space, 8 Chinese characters and another space, the
    // second starts at 23. An upper-case scheme counts and keeps its spelling.
    QTest::newRow("two far apart") << "HTTP://a.cn/x 中间文字很多很多 ftp://files.b.org end" << true
                                   << QList<int> { 0, 23 } << QStringList { "HTTP://a.cn/x", "ftp://files.b.org" };
    // Chinese characters do not end the link; the space does.
    QTest::newRow("chinese host") << "见http://例子.cn/a 完" << true << QList<int> { 1 }
                                  << QStringList { "http://例子.cn/a" };
    QTest::newRow("www, chinese name") << "看www.abc中文网 x" << true << QList<int> { 1 }
                                       << QStringList { "www.abc中文网" };
    // The same kind of text gives no link when the search is switched off. In the next row the
    // search is on, but a bare domain without www or scheme is no link.
    QTest::newRow("not requested") << "www.example.com" << false << QList<int> {} << QStringList {};
    QTest::newRow("no link") << "example.com" << true << QList<int> {} << QStringList {};
}

void TestTextUtils::links()
{
    QFETCH(QString, text);
    QFETCH(bool, search);
    QFETCH(QList<int>, positions);
    QFETCH(QStringList, texts);
    CHVTextUtils utils(text, QString(), search);
    while (utils.hasMore())
        utils.nextToken();
    QList<int> gotPositions;
    QStringList gotTexts;
    for (const CHVLink& link : utils.getLinks()) {
        gotPositions << link.getPos();
        gotTexts << link.getText();
    }
    QCOMPARE(gotPositions, positions);
    QCOMPARE(gotTexts, texts);
}

void TestTextUtils::tokenInLink()
{
    CHVTextUtils utils(QStringLiteral("看看这个www.example.com 好"), QString(), true);
    QStringList inLink;
    QStringList outside;
    while (utils.hasMore()) {
        const QString token = utils.nextToken();
        // Null outside a link. Inside, the pointer leads to the entry in getLinks() itself and not
        // to a copy, which is why addresses are compared below.
        CHVLink* link = utils.isInLink(token);
        (link ? inLink : outside) << token;
        if (link)
            QCOMPARE(link, &utils.getLinks().first());
    }
    // The dots are separate tokens but still part of the link. The extra parentheses keep the
    // commas in the braces from splitting the macro's arguments.
    QCOMPARE(inLink, (QStringList { "www", ".", "example", ".", "com" }));
    QCOMPARE(outside, (QStringList { "看", "看", "这", "个", " ", "好" }));
}

void TestTextUtils::keywordPositions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("marked");
    // The keyword fits twice, but the text is a single token, so it is listed once.
    QTest::newRow("non-overlapping") << "aaaa"
                                     << "aa" << QStringList { "aaaa" };
    // Every occurrence counts, and each of its characters is a token.
    QTest::newRow("chinese") << "买配件，卖配件"
                             << "配件" << QStringList { "配", "件", "配", "件" };
    QTest::newRow("case-sensitive") << "Abs abs"
                                    << "abs" << QStringList { "abs" };
    // A token is judged by where it starts: the only token starts at 0, the match at 1.
    QTest::newRow("token starts inside") << "xxabc"
                                         << "xab" << QStringList {};
    QTest::newRow("empty keyword") << "abc"
                                   << "" << QStringList {};
}

void TestTextUtils::keywordPositions()
{
    QFETCH(QString, text);
    QFETCH(QString, keyword);
    QFETCH(QStringList, marked);
    CHVTextUtils utils(text, keyword, false);
    QStringList got;
    while (utils.hasMore()) {
        const QString token = utils.nextToken();
        if (utils.isInKey(token))
            got << token;
    }
    QCOMPARE(got, marked);
}

void TestTextUtils::characterClasses()
{
    QVERIFY(CHVTextUtils::isEnChar(QLatin1Char('a')));
    QVERIFY(CHVTextUtils::isEnChar(QLatin1Char('7')));
    // Letters and digits pass; a Chinese character, the underscore and U+0101, which lies just
    // beyond Latin-1, do not.
    QVERIFY(!CHVTextUtils::isEnChar(QChar(0x4E2D)));
    QVERIFY(!CHVTextUtils::isEnChar(QLatin1Char('_')));
    QVERIFY(!CHVTextUtils::isEnChar(QChar(0x0101)));
    QVERIFY(CHVTextUtils::isReturnChar("\r"));
    // Only the first character counts, so an empty string and a break further on give false.
    QVERIFY(CHVTextUtils::isReturnChar("\nx"));
    QVERIFY(!CHVTextUtils::isReturnChar(""));
    QVERIFY(!CHVTextUtils::isReturnChar("x\n"));
}

void TestTextUtils::copyKeepsState()
{
    CHVTextUtils utils(QStringLiteral("ab www.x.cn"), QStringLiteral("ab"), true);
    QCOMPARE(utils.nextToken(), QStringLiteral("ab"));
    CHVTextUtils copy(utils);
    // No token was taken from the copy yet; the answer for the last one has to come over with the
    // state.
    QVERIFY(copy.isInKey(QStringLiteral("ab")));
    QCOMPARE(copy.nextToken(), QStringLiteral(" "));
    // The link is listed before any of its tokens has been taken.
    QCOMPARE(copy.getLinks().size(), 1);
    CHVTextUtils assigned(QString(), QString(), false);
    assigned = copy;
    // Assignment also replaces the reading position: copy stood behind the space, so www comes
    // next.
    QCOMPARE(assigned.nextToken(), QStringLiteral("www"));
    QVERIFY(assigned.isInLink(QStringLiteral("www")));
}

QTEST_MAIN(TestTextUtils)
#include "tst_textutils.moc"
