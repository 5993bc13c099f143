/*
 * Checks how a peer's name is stripped of characters that draw nothing or steer the text, and how
 * what is left is wrapped in a pair of direction isolates. A table of raw and expected strings
 * drives one test that runs cleaned() and name() on each row, and a second test covers the joining
 * of several names. The tests share only the two constants, so their order does not matter.
 */
#include "PeerText.h"

#include <QtTest>

namespace {

// U+2068 opens a first strong isolate and U+2069 closes it: the text between takes its direction
// from its own first strong letter and does not reorder what stands around it.
const QString kIsolate = QStringLiteral("\u2068");
const QString kEnd = QStringLiteral("\u2069");

} // namespace

class TestPeerText : public QObject
{
    Q_OBJECT

private slots:
    void nameIsCleanedAndIsolated_data();
    void nameIsCleanedAndIsolated();
    void namesKeepTheSeparatorApart();
};

void TestPeerText::nameIsCleanedAndIsolated_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cleaned");

    QTest::newRow("plain") << QStringLiteral("李娜") << QStringLiteral("李娜");
    QTest::newRow("right-to-left override") << QStringLiteral("娜\u202e-华东") << QStringLiteral("娜-华东");
    QTest::newRow("zero-width space") << QStringLiteral("李\u200b娜") << QStringLiteral("李娜");
    QTest::newRow("line breaks and tabs") << QStringLiteral("李\n娜\r\t王\u2028总\u2029") << QStringLiteral("李娜王总");
    // The name's own U+2069 has to go, or it would close the added isolate early.
    QTest::newRow("isolates and embeddings of its own")
        << QStringLiteral("\u2069\u2067a\u202ab\u200fc\u2066") << QStringLiteral("abc");
    QTest::newRow("byte-order mark and soft hyphen") << QStringLiteral("\ufeffWang\u00adFang") << QStringLiteral("WangFang");
    QTest::newRow("tag characters") << QStringLiteral("a\U000E0041\U000E007Fb") << QStringLiteral("ab");
    // Built from a QChar, as C++ allows no escape for a surrogate in a literal.
    QTest::newRow("lone surrogate") << QString(QChar(0xd800)) + QStringLiteral("x") << QStringLiteral("x");
    // Marks and fillers that draw nothing, as the updater refuses them in names.
    QTest::newRow("combining grapheme joiner") << QStringLiteral("李\u034f娜") << QStringLiteral("李娜");
    QTest::newRow("variation selectors") << QStringLiteral("李\ufe00娜\ufe0f\U000e0100\U000e01ef") << QStringLiteral("李娜");
    QTest::newRow("Mongolian variation selectors") << QStringLiteral("a\u180bb\u180fc") << QStringLiteral("abc");
    QTest::newRow("Khmer inherent vowels") << QStringLiteral("a\u17b4b\u17b5") << QStringLiteral("ab");
    QTest::newRow("Hangul fillers") << QStringLiteral("\u115f李\u1160娜\u3164\uffa0") << QStringLiteral("李娜");
    QTest::newRow("blank braille pattern") << QStringLiteral("李\u2800娜") << QStringLiteral("李娜");
    QTest::newRow("emoji with its presentation selector keeps the emoji")
        << QStringLiteral("\u2764\ufe0f王") << QStringLiteral("\u2764王");
    QTest::newRow("emoji and right-to-left letters kept") << QStringLiteral("\U0001F600 שלום") << QStringLiteral("\U0001F600 שלום");
    // Only NUL and escape are removed; the printable "[31m" after the escape stays.
    QTest::newRow("NUL and escape") << QStringLiteral("a") + QChar(0) + QStringLiteral("\u001b[31mb") << QStringLiteral("a[31mb");
    QTest::newRow("only format characters") << QStringLiteral("\u202e\u200b\n") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestPeerText::nameIsCleanedAndIsolated()
{
    QFETCH(QString, name);
    QFETCH(QString, cleaned);
    QCOMPARE(PeerText::cleaned(name), cleaned);
    // A name with nothing left gives an empty string, not an empty pair of isolates.
    QCOMPARE(PeerText::name(name), cleaned.isEmpty() ? QString() : kIsolate + cleaned + kEnd);
}

void TestPeerText::namesKeepTheSeparatorApart()
{
    // Each name isolated on its own, its own "、" inside it.
    QCOMPARE(PeerText::names({ QStringLiteral("方、芳-ABC"), QStringLiteral("Wu\u202e-MY") }),
        kIsolate + QStringLiteral("方、芳-ABC") + kEnd + QStringLiteral("、") + kIsolate + QStringLiteral("Wu-MY") + kEnd);
    // A name that cleans to nothing is dropped together with its separator.
    QCOMPARE(PeerText::names({ QStringLiteral("\u200b"), QStringLiteral("Li") }), kIsolate + QStringLiteral("Li") + kEnd);
    QCOMPARE(PeerText::names({}), QString());
}

QTEST_GUILESS_MAIN(TestPeerText)
#include "tst_peertext.moc"
