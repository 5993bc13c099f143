/*
 * Pins down the byte layout SimpleCrypt writes, what it reads back and which error it leaves. A
 * cypher text is a version byte, a flags byte and a scrambled body of one random byte, the
 * integrity data and the payload; the text forms wrap those bytes in Base64. Decryption follows
 * the flags in the input, not the modes of the reading object. The last error is kept in the
 * object between calls, and input under three bytes does not touch it, so several tests first
 * bring it to a known value.
 */
#include "SimpleCrypt.h"

#include <QSet>
#include <QtTest>

namespace {

// The fixed byte strings in readsByteStringsOfTheKnownLayout_data() are read with this key, so
// changing it means making them anew.
constexpr quint64 kKey = Q_UINT64_C(0x0102030405060708);

} // namespace

// Each test builds its own SimpleCrypt, so no key, mode or last error carries over from one to the
// next.
class TestSimpleCrypt : public QObject
{
    Q_OBJECT

private slots:
    void shortTextHasNoCompressionAndAChecksum();
    void roundTrips_data();
    void roundTrips();
    void readsByteStringsOfTheKnownLayout_data();
    void readsByteStringsOfTheKnownLayout();
    void detectsTampering_data();
    void detectsTampering();
    void tamperingWithoutProtectionGoesUnnoticed();
    void sameTextScramblesDifferently();
    void refusesWithoutKey();
    void rejectsForeignInput_data();
    void rejectsForeignInput();
    void tooShortInputKeepsTheLastError_data();
    void tooShortInputKeepsTheLastError();
    void textFormsAreBase64();
};

void TestSimpleCrypt::shortTextHasNoCompressionAndAChecksum()
{
    SimpleCrypt crypt(kKey);
    QCOMPARE(crypt.compressionMode(), SimpleCrypt::CompressionAuto);
    QCOMPARE(crypt.integrityProtectionMode(), SimpleCrypt::ProtectionChecksum);

    const QByteArray cypher = crypt.encryptToByteArray(QStringLiteral("abc"));
    QCOMPARE(cypher.size(), 8); // version, flags, random byte, checksum, "abc"
    QCOMPARE(cypher.at(0), char(3));
    // Only the checksum bit is set: automatic compression leaves three bytes as they are. The size
    // above follows from this, 2 header bytes + 1 random + 2 checksum + 3 text = 8.
    QCOMPARE(cypher.at(1), char(0x02));
    QCOMPARE(crypt.lastError(), SimpleCrypt::ErrorNoError);
    QCOMPARE(crypt.decryptToString(cypher), QStringLiteral("abc"));
}

// The expected flags are a sum: 0x01 for a compressed payload, 0x02 for a checksum, 0x04 for a
// hash. Compressed with a checksum is 0x03, compressed with a hash 0x05.
void TestSimpleCrypt::roundTrips_data()
{
    QTest::addColumn<int>("compression");
    QTest::addColumn<int>("protection");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<int>("expectedFlags");

    // Nine characters of three UTF-8 bytes each, 40 times over: 1080 bytes that repeat enough for
    // automatic mode to choose compression.
    const QByteArray longText = QStringLiteral("刹车片，机油滤芯；").repeated(40).toUtf8();
    QByteArray binary;
    // As 37 is odd, the first 256 steps give each byte value once, zero included, and the last 44
    // repeat the start. A zero byte must not end the data early.
    for (int i = 0; i < 300; ++i)
        binary.append(static_cast<char>((i * 37) & 0xFF));

    QTest::newRow("auto, checksum, compressible")
        << int(SimpleCrypt::CompressionAuto) << int(SimpleCrypt::ProtectionChecksum) << longText << 0x03;
    QTest::newRow("auto, hash, short") << int(SimpleCrypt::CompressionAuto) << int(SimpleCrypt::ProtectionHash)
                                       << QByteArray("abc") << 0x04;
    QTest::newRow("always, none, short") << int(SimpleCrypt::CompressionAlways) << int(SimpleCrypt::ProtectionNone)
                                         << QByteArray("abc") << 0x01;
    QTest::newRow("never, hash, compressible")
        << int(SimpleCrypt::CompressionNever) << int(SimpleCrypt::ProtectionHash) << longText << 0x04;
    QTest::newRow("never, checksum, binary")
        << int(SimpleCrypt::CompressionNever) << int(SimpleCrypt::ProtectionChecksum) << binary << 0x02;
    QTest::newRow("auto, checksum, empty")
        << int(SimpleCrypt::CompressionAuto) << int(SimpleCrypt::ProtectionChecksum) << QByteArray() << 0x02;
    // Compression that is forced sets its bit even for an empty text, where automatic mode above
    // leaves it clear.
    QTest::newRow("always, hash, empty") << int(SimpleCrypt::CompressionAlways) << int(SimpleCrypt::ProtectionHash)
                                         << QByteArray() << 0x05;
}

void TestSimpleCrypt::roundTrips()
{
    QFETCH(int, compression);
    QFETCH(int, protection);
    QFETCH(QByteArray, plain);
    QFETCH(int, expectedFlags);

    SimpleCrypt crypt(kKey);
    crypt.setCompressionMode(SimpleCrypt::CompressionMode(compression));
    crypt.setIntegrityProtectionMode(SimpleCrypt::IntegrityProtectionMode(protection));
    const QByteArray cypher = crypt.encryptToByteArray(plain);
    QCOMPARE(crypt.lastError(), SimpleCrypt::ErrorNoError);
    QCOMPARE(int(cypher.at(1)), expectedFlags);
    // An empty array counts as contained in any other, so the check would fail for the empty rows.
    if (!plain.isEmpty())
        QVERIFY(!cypher.contains(plain));

    // Another object with the same key reads it, whatever its own modes are.
    SimpleCrypt reader(kKey);
    // Both modes are set against most rows on purpose: the result can only be right if the flags
    // byte decides.
    reader.setCompressionMode(SimpleCrypt::CompressionNever);
    reader.setIntegrityProtectionMode(SimpleCrypt::ProtectionNone);
    QCOMPARE(reader.decryptToByteArray(cypher), plain);
    QCOMPARE(reader.lastError(), SimpleCrypt::ErrorNoError);
}

void TestSimpleCrypt::readsByteStringsOfTheKnownLayout_data()
{
    QTest::addColumn<QByteArray>("cypher");

    // Made outside Qt by the layout: version, flags, then the body
    // (random byte, integrity data, payload) scrambled with the running byte.
    QTest::newRow("no protection") << QByteArray("\x03\x00\x52\x34\x50\x36", 6);
    // 2 header bytes + 1 random + 20 of SHA-1 + 3 of text = 26. The length is passed because the
    // data ends in a zero byte.
    QTest::newRow("sha-1") << QByteArray("\x03\x04\xad\x03\x9c\xa7\x95\xd1\xd5\x55\x37\x8a\xb2\x92\xe7\x9c\xce\x0d"
                                         "\x69\xf2\x24\xf9\x60\x02\x62\x00",
        26);
}

void TestSimpleCrypt::readsByteStringsOfTheKnownLayout()
{
    QFETCH(QByteArray, cypher);
    SimpleCrypt crypt(kKey);
    QCOMPARE(crypt.decryptToByteArray(cypher), QByteArray("abc"));
    QCOMPARE(crypt.lastError(), SimpleCrypt::ErrorNoError);
}

void TestSimpleCrypt::detectsTampering_data()
{
    QTest::addColumn<int>("protection");
    QTest::addColumn<int>("compression");

    QTest::newRow("checksum") << int(SimpleCrypt::ProtectionChecksum) << int(SimpleCrypt::CompressionNever);
    // Damage to a compressed payload must be reported as an integrity error too, not as a failure
    // to unpack.
    QTest::newRow("checksum, compressed")
        << int(SimpleCrypt::ProtectionChecksum) << int(SimpleCrypt::CompressionAlways);
    QTest::newRow("hash") << int(SimpleCrypt::ProtectionHash) << int(SimpleCrypt::CompressionNever);
}

void TestSimpleCrypt::detectsTampering()
{
    QFETCH(int, protection);
    QFETCH(int, compression);

    SimpleCrypt crypt(kKey);
    crypt.setIntegrityProtectionMode(SimpleCrypt::IntegrityProtectionMode(protection));
    crypt.setCompressionMode(SimpleCrypt::CompressionMode(compression));
    // The text is 30 bytes in UTF-8. Uncompressed, that makes 2 + 1 + 2 + 30 = 35 bytes with a
    // checksum and 2 + 1 + 20 + 30 = 53 with a hash, so the middle positions 17 and 26 both fall
    // in the payload.
    const QByteArray cypher = crypt.encryptToByteArray(QStringLiteral("订单 20230517-0001 已付款"));

    // The first body byte, one in the middle and the last one.
    for (const int position : { 2, cypher.size() / 2, cypher.size() - 1 }) {
        // A fresh copy each time, so that exactly one byte differs from the good cypher text.
        QByteArray tampered = cypher;
        tampered[position] = static_cast<char>(tampered.at(position) ^ 0x5A);
        QVERIFY(crypt.decryptToByteArray(tampered).isEmpty());
        QCOMPARE(crypt.lastError(), SimpleCrypt::ErrorIntegrityFailed);
    }

    // A body cut too short for its integrity data.
    QVERIFY(crypt.decryptToByteArray(cypher.left(3)).isEmpty());
    QCOMPARE(crypt.lastError(), SimpleCrypt::ErrorIntegrityFailed);
}

void TestSimpleCrypt::tamperingWithoutProtectionGoesUnnoticed()
{
    SimpleCrypt crypt(kKey);
    crypt.setIntegrityProtectionMode(SimpleCrypt::ProtectionNone);
    crypt.setCompressionMode(SimpleCrypt::CompressionNever);
    QByteArray cypher = crypt.encryptToByteArray(QByteArray("quote 42"));
    // The payload starts at byte 3, after the header and the random byte, so byte 5 belongs to the
    // third character, the "o" of "quote".
    cypher[5] = static_cast<char>(cypher.at(5) ^ 0x01);

    const QByteArray garbage = crypt.decryptToByteArray(cypher);
    QCOMPARE(crypt.lastError(), SimpleCrypt::ErrorNoError);
    // The length still fits because nothing was added or cut; only the content shows the damage.
    QCOMPARE(garbage.size(), 8);
    QVERIFY(garbage != QByteArray("quote 42"));
}

void TestSimpleCrypt::sameTextScramblesDifferently()
{
    SimpleCrypt crypt(kKey);
    QSet<QByteArray> results;
    for (int i = 0; i < 16; ++i) {
        const QByteArray cypher = crypt.encryptToByteArray(QStringLiteral("same text"));
        QCOMPARE(crypt.decryptToString(cypher), QStringLiteral("same text"));
        // The set drops duplicates, so its size is the number of different results.
        results.insert(cypher);
    }
    // Sixteen equal random bytes in a row would be a broken generator.
    QVERIFY(results.size() > 1);

    // The random byte changes every later byte through the running byte.
    const QList<QByteArray> list = results.values();
    // Key, text and modes are the same for both, so they can differ only because their random
    // bytes do. Both are 2 + 1 + 2 + 9 = 14 bytes long, which lets one index serve for the two.
    const QByteArray& a = list.at(0);
    const QByteArray& b = list.at(1);
    // Version and flags, bytes 0 and 1, are not scrambled and are equal in both.
    for (int i = 2; i < a.size(); ++i)
        QVERIFY2(a.at(i) != b.at(i), qPrintable(QStringLiteral("byte %1 unchanged").arg(i)));
}

void TestSimpleCrypt::refusesWithoutKey()
{
    SimpleCrypt crypt;
    QVERIFY(!crypt.hasKey());

    // ignoreMessage() covers one message and fails the test if it does not come, so each refused
    // call needs its own line.
    QTest::ignoreMessage(QtWarningMsg, "No key set.");
    QVERIFY(crypt.encryptToByteArray(QStringLiteral("abc")).isEmpty());
    QCOMPARE(crypt.lastError(), SimpleCrypt::ErrorNoKeySet);

    QTest::ignoreMessage(QtWarningMsg, "No key set.");
    QVERIFY(crypt.decryptToString(QStringLiteral("AwKqqqqqqqo=")).isEmpty());
    QCOMPARE(crypt.lastError(), SimpleCrypt::ErrorNoKeySet);

    // A key of 0 is a key.
    crypt.setKey(0);
    QVERIFY(crypt.hasKey());
    const QString cypher = crypt.encryptToString(QStringLiteral("abc"));
    QCOMPARE(crypt.lastError(), SimpleCrypt::ErrorNoError);
    QCOMPARE(crypt.decryptToString(cypher), QStringLiteral("abc"));

    // Copies and moves keep the key.
    SimpleCrypt copy = crypt;
    QVERIFY(copy.hasKey());
    QCOMPARE(copy.decryptToString(cypher), QStringLiteral("abc"));
    SimpleCrypt moved = std::move(copy);
    QCOMPARE(moved.decryptToString(cypher), QStringLiteral("abc"));
}

void TestSimpleCrypt::rejectsForeignInput_data()
{
    QTest::addColumn<QByteArray>("input");

    // The flags byte is a valid one, which leaves the version as the reason for refusal.
    QTest::newRow("version 2") << QByteArray("\x02\x02\x11\x22\x33\x44", 6);
    // The "h" is taken for the version byte: 104 instead of 3.
    QTest::newRow("plain text") << QByteArray("hello world");
    // Three bytes is the shortest input whose version is looked at; with two the error stays as it
    // was.
    QTest::newRow("three bytes, version 4") << QByteArray("\x04\x00\x00", 3);
}

void TestSimpleCrypt::rejectsForeignInput()
{
    QFETCH(QByteArray, input);

    SimpleCrypt crypt(kKey);
    // A success sets the last error to none, so the error checked below must come from the
    // decryption.
    crypt.encryptToByteArray(QByteArray("leaves no error behind"));
    QCOMPARE(crypt.lastError(), SimpleCrypt::ErrorNoError);

    QTest::ignoreMessage(QtWarningMsg, "Invalid version or not a cyphertext.");
    QVERIFY(crypt.decryptToByteArray(input).isEmpty());
    QCOMPARE(crypt.lastError(), SimpleCrypt::ErrorUnknownVersion);
}

void TestSimpleCrypt::tooShortInputKeepsTheLastError_data()
{
    QTest::addColumn<QByteArray>("input");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("version only") << QByteArray("\x03", 1);
    QTest::newRow("two bytes") << QByteArray("\x03\x00", 2);
    // The version is wrong here as well, yet no version error follows: the length is checked
    // first.
    QTest::newRow("two foreign bytes") << QByteArray("\x07\x07", 2);
}

void TestSimpleCrypt::tooShortInputKeepsTheLastError()
{
    QFETCH(QByteArray, input);

    SimpleCrypt crypt(kKey);
    QByteArray cypher = crypt.encryptToByteArray(QByteArray("quote 42"));
    // Damages the payload to leave an integrity error behind, a value that the short input can
    // then be seen to keep.
    cypher[cypher.size() - 1] = static_cast<char>(cypher.at(cypher.size() - 1) ^ 0x01);
    QVERIFY(crypt.decryptToByteArray(cypher).isEmpty());
    QCOMPARE(crypt.lastError(), SimpleCrypt::ErrorIntegrityFailed);

    QVERIFY(crypt.decryptToByteArray(input).isEmpty());
    QCOMPARE(crypt.lastError(), SimpleCrypt::ErrorIntegrityFailed);

    // After a success the error stays 0, and the text forms behave alike.
    QCOMPARE(crypt.decryptToString(crypt.encryptToString(QStringLiteral("abc"))), QStringLiteral("abc"));
    // An empty result without an error can thus mean input that is too short as well as an empty
    // text.
    QVERIFY(crypt.decryptToString(QString::fromLatin1(input.toBase64())).isEmpty());
    QCOMPARE(crypt.lastError(), SimpleCrypt::ErrorNoError);
}

void TestSimpleCrypt::textFormsAreBase64()
{
    SimpleCrypt crypt(kKey);
    const QString text = QStringLiteral("机油滤芯 ×12");
    const QString cypher = crypt.encryptToString(text);
    const QByteArray raw = QByteArray::fromBase64(cypher.toLatin1());
    // fromBase64() skips characters it does not know, so only encoding again proves that the text
    // was plain Base64 with nothing added.
    QCOMPARE(QString::fromLatin1(raw.toBase64()), cypher);
    QCOMPARE(raw.at(0), char(3));

    QCOMPARE(crypt.decryptToString(cypher), text);
    // Given a QString, the byte array form also undoes the Base64 first; its result is the text in
    // UTF-8.
    QCOMPARE(crypt.decryptToByteArray(cypher), text.toUtf8());
    // The byte forms take the byte string itself.
    QCOMPARE(crypt.decryptToString(raw), text);
    // The random byte makes two cypher texts of one text differ, so only their lengths can be
    // compared.
    QCOMPARE(crypt.encryptToString(text.toUtf8()).size(), cypher.size());
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestSimpleCrypt)
#include "tst_simplecrypt.moc"
