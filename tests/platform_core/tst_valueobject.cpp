/*
 * Exercises the ValueObject entry table and its map form, along with HVFileInfo and
 * QVariantMapWrapper. A record keeps entries by key in a table that copies share and assignment
 * duplicates. toMap packs the business_ entries into one JSON text under extendParam, and loadMap
 * takes such a text back. A large part of the tests checks that reading this text late gives the
 * same entries as reading it at once, whichever accessor comes first and with several threads
 * asking.
 */
#include "HVFileInfo.h"
#include "QVariantMapWrapper.h"
#include "TestHome.h"
#include "ValueObject.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QThread>

#include <atomic>
#include <functional>
#include <vector>

namespace {

// Exposes the protected table operations.
class Record : public ValueObject
{
public:
    using ValueObject::getKeys;
    using ValueObject::getParam;
    using ValueObject::readParams;
    using ValueObject::setParam;
    using ValueObject::ValueObject;
};

// The columns of a stored row, the business group beside them as text.
QVariantMap storedRow(const QString& extendText)
{
    // business_col is a plain column that already has the group's prefix, so a text with the same
    // key has something to override. showname and msg_time do the same for keys outside the group.
    return { { QStringLiteral("id"), QStringLiteral("m1") }, { QStringLiteral("showname"), QStringLiteral("column") },
        { QStringLiteral("msg_time"), 1700000000123ull }, { QStringLiteral("business_col"), QStringLiteral("column") },
        { QStringLiteral("extendParam"), extendText } };
}

// What the row's entries are when its text is read at once: the columns,
// then every entry of the text over them.
QHash<QString, QVariant> readAtOnce(const QVariantMap& row)
{
    // This is the reference result, built with Qt's own JSON parser and without ValueObject, so
    // the two can be compared.
    QHash<QString, QVariant> entries;
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        if (it.key() != QLatin1String("extendParam"))
            entries.insert(it.key(), it.value());
    }
    // Text that does not parse gives a null document, and object() on that or on an array is
    // empty, so bad text leaves just the columns.
    const QJsonObject extend
        = QJsonDocument::fromJson(row.value(QStringLiteral("extendParam")).toString().toUtf8()).object();
    // insert replaces an existing key, so the text wins: business_col is "column" from the row and
    // becomes "text" if the JSON says so.
    for (auto it = extend.constBegin(); it != extend.constEnd(); ++it)
        entries.insert(it.key(), it.value().toVariant());
    return entries;
}

} // namespace

class tst_ValueObject : public QObject
{
    Q_OBJECT

private slots:
    void idRules();
    void copySharesAssignmentCopies();
    void assignmentMergesEntries();
    void extendParams();
    void mapRoundTrip();
    void extendParamWrittenAsJsonDocumentWrites_data();
    void extendParamWrittenAsJsonDocumentWrites();
    void loadMapIgnoresBadExtendParam();
    void loadMapMergesAndSetsEmptyId();
    void businessGroupReadLateReadsAsAtOnce_data();
    void businessGroupReadLateReadsAsAtOnce();
    void businessGroupReadLateOnManyThreads();
    void sharedTableSurvivesConcurrentUse();
    void fileInfoMap_data();
    void fileInfoMap();
    void mapWrapperMerges();
};

void tst_ValueObject::idRules()
{
    Record r;
    QCOMPARE(r.getValueType(), 5u);
    r.setID(QStringLiteral("u1"));
    // An empty id is ignored by setID, so u1 stays.
    r.setID(QString());
    QCOMPARE(r.getID(), QStringLiteral("u1"));
    // The id lives in the table under the key "id", so the general accessor sees the same entry.
    QCOMPARE(r.getParam(QStringLiteral("id")).toString(), QStringLiteral("u1"));
    QCOMPARE(Record(2).getValueType(), 2u);
}

void tst_ValueObject::copySharesAssignmentCopies()
{
    Record source;
    source.setName(QStringLiteral("before"));
    // The copy constructor shares the source's table, so the later rename to "after" shows through
    // this record. Assignment takes the entries over into a separate table and keeps "before".
    Record copied(source);
    Record assigned;
    assigned = source;
    source.setName(QStringLiteral("after"));
    QCOMPARE(copied.getName(), QStringLiteral("after"));
    QCOMPARE(assigned.getName(), QStringLiteral("before"));

    // copy() keeps the value type, assignment takes the source's.
    Record typed(3);
    typed.copy(Record(1));
    QCOMPARE(typed.getValueType(), 3u);
    typed = Record(1);
    QCOMPARE(typed.getValueType(), 1u);
}

void tst_ValueObject::assignmentMergesEntries()
{
    Record source;
    source.setParam(QStringLiteral("a"), 1);
    source.setParam(QStringLiteral("b"), 2);
    Record target;
    target.setParam(QStringLiteral("b"), 20);
    target.setParam(QStringLiteral("c"), 30);
    // Assignment merges: a arrives as 1, b changes from 20 to 2, and c, which the source lacks,
    // stays 30.
    target = source;
    QCOMPARE(target.getParam(QStringLiteral("a")).toInt(), 1);
    QCOMPARE(target.getParam(QStringLiteral("b")).toInt(), 2);
    QCOMPARE(target.getParam(QStringLiteral("c")).toInt(), 30);
    // Not shared afterwards.
    source.setParam(QStringLiteral("a"), 5);
    QCOMPARE(target.getParam(QStringLiteral("a")).toInt(), 1);
}

void tst_ValueObject::extendParams()
{
    Record r;
    // The table key is the group, an underscore and the name, here business_nick.
    r.setExtendParam(QStringLiteral("nick"), QStringLiteral("n"), QStringLiteral("business"));
    // With an empty group the name is stored bare, with no underscore in front.
    r.setExtendParam(QStringLiteral("bare"), 7, QString());
    // An entry without a name is dropped, so neither an empty key nor a bare "business_" turns up
    // below.
    r.setExtendParam(QString(), 8, QStringLiteral("business"));
    // This key begins with the group's name but lacks the underscore, so getExtendParams must not
    // count it as a member.
    r.setParam(QStringLiteral("businessX"), 9);

    QCOMPARE(r.getParam(QStringLiteral("business_nick")).toString(), QStringLiteral("n"));
    QCOMPARE(r.getExtendParam(QStringLiteral("nick"), QStringLiteral("business")).toString(), QStringLiteral("n"));
    QCOMPARE(r.getExtendParam(QStringLiteral("bare"), QString()).toInt(), 7);
    QVERIFY(!r.getExtendParam(QStringLiteral("missing"), QStringLiteral("business")).isValid());
    QVERIFY(r.containsExtendParam(QStringLiteral("nick"), QStringLiteral("business")));
    // An empty group still looks for "_bare".
    QVERIFY(!r.containsExtendParam(QStringLiteral("bare"), QString()));

    const auto business = r.getExtendParams(QStringLiteral("business"));
    QCOMPARE(business.size(), 1);
    QCOMPARE(business.value(QStringLiteral("nick")).toString(), QStringLiteral("n"));
    // An empty group selects the whole table, with the keys left unshortened.
    QCOMPARE(r.getExtendParams(QString()).size(), r.getKeys().size());
    QVERIFY(!r.getKeys().contains(QString()));
}

void tst_ValueObject::extendParamWrittenAsJsonDocumentWrites_data()
{
    QTest::addColumn<QVariantMap>("business");
    const QString pair = QString::fromUtf8("\xF0\x9F\x9A\x97"); // a car, outside the basic plane
    QTest::newRow("none") << QVariantMap {};
    QTest::newRow("plain texts") << QVariantMap { { "content_text", "hello" }, { "a", "" }, { "z", QString() } };
    // Mixes characters JSON has to escape with ones it need not, such as the slash and 0x7f, and
    // puts a quote and a line break into a key as well. The space after \x7f ends the hex escape;
    // without it the e would be read as another digit.
    QTest::newRow("escapes") << QVariantMap { { "text", QString::fromUtf8("q\" b\\ /\b\f\n\r\t\x01\x1f\x7f end") },
        { QString::fromUtf8("k\"ey\n"), "v" } };
    // Sits on the edges of the UTF-8 lengths: ߿ is U+07FF, the last two-byte character, and ࠀ is
    // U+0800, the first three-byte one.
    QTest::newRow("text beyond ascii") << QVariantMap { { "text", QString::fromUtf8("刹车片 ¥12.5 é ߿ ࠀ \xEF\xBF\xBD") } };
    QTest::newRow("surrogate pair") << QVariantMap { { "text", QString("a%1b").arg(pair) } };
    // Half a surrogate pair has no valid UTF-8 form, so the only expectation here is that the
    // output equals Qt's.
    QTest::newRow("broken pair") << QVariantMap { { "text", QString(QChar(0xd83d)) + "x" }, { "u", QString(QChar(0xdc97)) } };
    QTest::newRow("lists of texts") << QVariantMap { { "m_admins", QStringList {} }, { "m_members", QStringList { "1001", "q\"\n", "刹车" } },
        { "one", QStringList { "x" } }, { "text", "t" } };
    QTest::newRow("list with a broken pair") << QVariantMap { { "m_members", QStringList { "a", QString(QChar(0xdc97)) } } };
    // Numbers, booleans and mixed lists are neither texts nor lists of texts, so here the output
    // is compared for the remaining kinds of value.
    QTest::newRow("other values") << QVariantMap { { "text", "t" }, { "n", 3 }, { "b", true }, { "d", 2.5 },
        { "list", QVariantList { 1, "x" } } };
}

void tst_ValueObject::extendParamWrittenAsJsonDocumentWrites()
{
    QFETCH(QVariantMap, business);
    Record r;
    for (auto it = business.cbegin(); it != business.cend(); ++it)
        r.setExtendParam(it.key(), it.value(), QStringLiteral("business"));
    QVariantMap expected;
    for (auto it = business.cbegin(); it != business.cend(); ++it)
        expected.insert(QStringLiteral("business_") + it.key(), it.value());
    const QString written = r.toMap().value(QStringLiteral("extendParam")).toString();
    // The whole text is compared with Qt's indented output, so key order, indentation and escaping
    // all have to agree.
    QCOMPARE(written, QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(expected)).toJson(QJsonDocument::Indented)));
    Record loaded;
    loaded.loadMap(r.toMap());
    for (auto it = business.cbegin(); it != business.cend(); ++it) {
        // Lone surrogates do not survive the trip through UTF-8, so such texts are left out. The
        // valid car character is left out as well, because its first half is 0xd83d.
        if (it.value().userType() == QMetaType::QString && !it.value().toString().contains(QChar(0xd83d))
            && !it.value().toString().contains(QChar(0xdc97)))
            QCOMPARE(loaded.getExtendParam(it.key(), QStringLiteral("business")).toString(), it.value().toString());
        // Joining the list first means one element with a broken half excludes the whole list.
        if (it.value().userType() == QMetaType::QStringList && !it.value().toStringList().join(QString()).contains(QChar(0xdc97)))
            QCOMPARE(loaded.getExtendParam(it.key(), QStringLiteral("business")).toStringList(), it.value().toStringList());
    }
}

void tst_ValueObject::mapRoundTrip()
{
    Record r;
    r.setName(QStringLiteral("名字"));
    r.setExtendParam(QStringLiteral("imToken"), QStringLiteral("t"), QStringLiteral("business"));
    r.setTempParam(QStringLiteral("scratch"), 1);
    QCOMPARE(r.getTempParam(QStringLiteral("scratch")).toInt(), 1);

    const QVariantMap map = r.toMap();
    // QMap returns its keys sorted, so extendParam comes first. The temp entry is missing, and the
    // business entry appears only inside the JSON text, not as a key of its own.
    QCOMPARE(map.keys(), (QStringList { QStringLiteral("extendParam"), QStringLiteral("showname") }));
    const QJsonDocument doc = QJsonDocument::fromJson(map.value(QStringLiteral("extendParam")).toString().toUtf8());
    QVERIFY(doc.isObject());
    // The JSON keys keep the group prefix, so loading can put them back into the table unchanged.
    QCOMPARE(doc.object().keys(), QStringList { QStringLiteral("business_imToken") });

    Record loaded;
    loaded.loadMap(map);
    QCOMPARE(loaded.getName(), QStringLiteral("名字"));
    QCOMPARE(
        loaded.getExtendParam(QStringLiteral("imToken"), QStringLiteral("business")).toString(), QStringLiteral("t"));
    QVERIFY(!loaded.getTempParam(QStringLiteral("scratch")).isValid());
    // The text is unpacked into entries and does not remain as an entry itself.
    QVERIFY(!loaded.getKeys().contains(QStringLiteral("extendParam")));

    // With no business entries the key still holds an empty object.
    const QVariantMap empty = Record().toMap();
    QVERIFY(QJsonDocument::fromJson(empty.value(QStringLiteral("extendParam")).toString().toUtf8()).isObject());
}

void tst_ValueObject::loadMapIgnoresBadExtendParam()
{
    Record r;
    r.loadMap({ { QStringLiteral("showname"), QStringLiteral("x") },
        { QStringLiteral("extendParam"), QStringLiteral("{not json") } });
    QCOMPARE(r.getName(), QStringLiteral("x"));
    // Unreadable text costs only the business entries: the column is loaded and no key is made for
    // the text.
    QCOMPARE(r.getKeys(), QStringList { QStringLiteral("showname") });
}

void tst_ValueObject::loadMapMergesAndSetsEmptyId()
{
    Record r;
    r.setID(QStringLiteral("old"));
    r.setParam(QStringLiteral("keep"), 1);
    // Unlike setID, loadMap takes an empty id over the old one. A temp_ key is accepted here too,
    // although toMap leaves such entries out. Entries the map does not mention, such as keep,
    // survive.
    r.loadMap({ { QStringLiteral("id"), QString() }, { QStringLiteral("temp_x"), 2 } });
    QCOMPARE(r.getID(), QString());
    QCOMPARE(r.getParam(QStringLiteral("keep")).toInt(), 1);
    QCOMPARE(r.getTempParam(QStringLiteral("x")).toInt(), 2);
}

void tst_ValueObject::businessGroupReadLateReadsAsAtOnce_data()
{
    QTest::addColumn<QString>("extend");
    Record written;
    written.setExtendParam(QStringLiteral("nick"), QStringLiteral("刹车片 张伟 ¥12.5 é"), QStringLiteral("business"));
    written.setExtendParam(QStringLiteral("roommates"), QStringLiteral("a,b"), QStringLiteral("business"));
    written.setExtendParam(QStringLiteral("m_members"), QStringList { "1001", "1002" }, QStringLiteral("business"));
    written.setExtendParam(QStringLiteral("col"), QStringLiteral("text"), QStringLiteral("business"));
    // Taken from toMap, so this row follows whatever form the writer currently produces.
    QTest::newRow("as stored") << written.toMap().value(QStringLiteral("extendParam")).toString();
    QTest::newRow("outside the basic plane")
        << QString::fromUtf8("{\"business_nick\": \"\xF0\x9F\x9A\x97\", \"business_q\": \"x\"}");
    QTest::newRow("empty object") << QStringLiteral("{}");
    QTest::newRow("empty text") << QString();
    // The entry is complete but the closing brace is missing. The parser rejects the text as a
    // whole, so even this finished entry must not appear.
    QTest::newRow("cut short") << QStringLiteral("{\"business_nick\": \"x\"");
    QTest::newRow("not json") << QStringLiteral("{not json");
    // Valid JSON but no object, so it adds no entries, although the name of a key stands in it.
    QTest::newRow("an array") << QStringLiteral("[\"business_nick\", 1]");
    QTest::newRow("key spelt with an escape")
        << QStringLiteral("{\"\\u0062usiness_nick\": \"x\", \"business_q\": \"say \\\"hi\\\"\"}");
    // The text also holds showname, which overrides the column. Even a first question for the name
    // can therefore depend on the text.
    QTest::newRow("keys outside the group") << QStringLiteral("{\"showname\": \"text\", \"msg_time\": 5, "
                                                              "\"temp_x\": 1, \"business_nick\": \"x\"}");
    // The inner showname belongs to the nested object and must not override the column of the same
    // name.
    QTest::newRow("nested object") << QStringLiteral("{\"business_map\": {\"showname\": \"n\", \"k\": [1, 2]}}");
    QTest::newRow("other values") << QStringLiteral(
        "{\"business_n\": 3, \"business_b\": true, \"business_z\": null, \"business_d\": 2.5, \"business_e\": \"\"}");
    // Here the value ":" gives the raw text quotes and colons side by side, which a plain scan
    // could take for the end of a key.
    QTest::newRow("quote and colon in a value") << QStringLiteral("{\"business_a\": \"x:\", \"business_b\": \":\"}");
}

void tst_ValueObject::businessGroupReadLateReadsAsAtOnce()
{
    // Whatever a loaded record is first asked, every reader then sees the
    // entries it would have held had its text been read with the columns.
    QFETCH(QString, extend);
    const QVariantMap row = storedRow(extend);
    const QHash<QString, QVariant> expected = readAtOnce(row);
    QHash<QString, QVariant> business;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // "business_" has nine characters, so mid(9) leaves the bare name that getExtendParams
        // returns.
        if (it.key().startsWith(QLatin1String("business_")))
            business.insert(it.key().mid(9), it.value());
    }
    QStringList keys = expected.keys();
    keys.sort();
    // Hash order is unspecified, so both key lists are sorted before they are compared.
    const auto sortedKeys = [](const Record& r) {
        QStringList found = r.getKeys();
        found.sort();
        return found;
    };
    const QString someKey = QStringLiteral("business_nick");
    // Each function is run on a freshly loaded record, so its access is the first one after
    // loadMap. Reads, toMap, assignment, copying and a write each get a turn.
    const std::vector<std::function<void(Record&)>> firstAsks {
        [&](Record& r) { QCOMPARE(r.getName(), expected.value(QStringLiteral("showname")).toString()); },
        [&](Record& r) { QCOMPARE(r.getParam(someKey), expected.value(someKey)); },
        [&](Record& r) { QCOMPARE(r.containsExtendParam(QStringLiteral("nick"), QStringLiteral("business")),
                             expected.contains(someKey)); },
        [&](Record& r) { QCOMPARE(r.getExtendParams(QStringLiteral("business")), business); },
        [&](Record& r) { QCOMPARE(sortedKeys(r), keys); },
        [&](Record& r) {
            // toMap has to carry the business entries even if none was asked for before; the
            // reload shows whether any were lost.
            Record reloaded;
            reloaded.loadMap(r.toMap());
            QCOMPARE(reloaded.getExtendParams(QStringLiteral("business")), business);
        },
        [&](Record& r) {
            // The assigned record must get the full set of entries, including those still waiting
            // in the source's text.
            Record assigned;
            assigned = r;
            QCOMPARE(assigned.getExtendParams(QString()), expected);
        },
        [&](Record& r) {
            // The copy shares the table of r, so one call meets the same unread text through two
            // records. The result has one value per record, in the order given.
            const Record other(r);
            QCOMPARE(Record::readParams({ &r, &other }, someKey), (std::vector<QVariant> { expected.value(someKey),
                                                                      expected.value(someKey) }));
        },
        [&](Record& r) { r.setTempParam(QStringLiteral("arrival"), 1); },
    };
    for (std::size_t ask = 0; ask < firstAsks.size(); ++ask) {
        Record r;
        r.loadMap(row);
        firstAsks[ask](r);
        // A failing QCOMPARE inside a lambda leaves only the lambda, so the failure has to be
        // picked up here, where the index of the first ask can be reported.
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("first ask %1").arg(ask)));
        QHash<QString, QVariant> now = r.getExtendParams(QString());
        // Only the last ask writes this entry, and it is not among the expected ones; for the
        // others the removal does nothing.
        now.remove(QStringLiteral("temp_arrival"));
        QCOMPARE(now, expected);
        QCOMPARE(r.getID(), QStringLiteral("m1"));
    }

    // A value written before any is read stands over the stored one; a
    // second load's text stands over the first's.
    Record r;
    r.loadMap(row);
    r.setExtendParam(QStringLiteral("nick"), QStringLiteral("mine"), QStringLiteral("business"));
    QCOMPARE(r.getExtendParam(QStringLiteral("nick"), QStringLiteral("business")).toString(), QStringLiteral("mine"));
    // The write adds a key only when the text had no business_nick. In that case the size grows by
    // one, otherwise the value is merely replaced.
    QCOMPARE(r.getExtendParams(QString()).size(), expected.size() + (expected.contains(someKey) ? 0 : 1));
    r.loadMap(storedRow(QStringLiteral("{\"business_nick\": \"second\"}")));
    QCOMPARE(r.getExtendParam(QStringLiteral("nick"), QStringLiteral("business")).toString(), QStringLiteral("second"));
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // The second row brings showname, msg_time and business_col again as columns, so these may
        // differ from what the first text gave. The id is also reloaded, but with the same m1. The
        // rest must outlive the second load.
        if (it.key() != someKey && it.key() != QLatin1String("showname") && it.key() != QLatin1String("msg_time")
            && it.key() != QLatin1String("business_col"))
            QCOMPARE(r.getParam(it.key()), it.value());
    }
}

void tst_ValueObject::businessGroupReadLateOnManyThreads()
{
    // Copies share a table: threads that ask a business value of the same
    // records at once each get it, read from the text once.
    Record written;
    written.setExtendParam(QStringLiteral("nick"), QStringLiteral("n"), QStringLiteral("business"));
    const QVariantMap row = written.toMap();
    // Nothing is read from these records before the threads start, so the first access to each
    // text happens in the threads.
    std::vector<Record> records(500);
    for (Record& r : records)
        r.loadMap(row);
    std::atomic<int> wrong { 0 };
    std::vector<QThread*> readers;
    for (int t = 0; t < 4; ++t) {
        readers.push_back(QThread::create([&records, &wrong, t] {
            for (std::size_t i = 0; i < records.size(); ++i) {
                // 7 and 500 share no factor, so each thread visits each of the 500 records once.
                // The starts lie 131 apart, so thread 1 goes 131, 138, 145 while thread 0 goes 0,
                // 7, 14. The copy lives for one round only, so tables are also shared and released
                // concurrently.
                const Record copy(records[(i * 7 + t * 131) % records.size()]);
                if (copy.getExtendParam(QStringLiteral("nick"), QStringLiteral("business")).toString() != QLatin1String("n")
                    || copy.getKeys().size() != 1)
                    ++wrong;
            }
        }));
        readers.back()->start();
    }
    for (QThread* reader : readers) {
        // A QThread must have finished before it is deleted, hence the wait ahead of the delete.
        QVERIFY(reader->wait(30000));
        delete reader;
    }
    QCOMPARE(wrong.load(), 0);
}

void tst_ValueObject::sharedTableSurvivesConcurrentUse()
{
    Record source;
    // This copy shares the table with source, so the main thread reads the very entries the writer
    // is changing.
    const Record copy(source);
    std::atomic<bool> stop { false };
    QThread* writer = QThread::create([&] {
        // i % 97 runs through k0 to k96, so the first 97 writes add keys and the later ones
        // overwrite them.
        for (int i = 0; i < 20000; ++i)
            source.setParam(QStringLiteral("k%1").arg(i % 97), i);
        stop = true;
    });
    writer->start();
    int reads = 0;
    while (!stop) {
        const QVariantMap map = copy.toMap();
        // Even an empty record yields the extendParam key, so each pass should count, including
        // one before the first write.
        reads += map.size() > 0 ? 1 : 0;
        copy.getParam(QStringLiteral("k1"));
    }
    QVERIFY(writer->wait(30000));
    delete writer;
    QVERIFY(reads > 0);
    QCOMPARE(copy.getKeys().size(), 97);
}

void tst_ValueObject::fileInfoMap_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::newRow("local file exists") << true;
    QTest::newRow("local file missing") << false;
}

void tst_ValueObject::fileInfoMap()
{
    QFETCH(bool, fileExists);
    TestHome home;
    const QString path = home.filePath(QStringLiteral("rec/files/photo.png"));
    if (fileExists)
        QVERIFY(home.writeFile(QStringLiteral("rec/files/photo.png"), QByteArray(10, 'x')));

    HVFileInfo info;
    // Name, suffix and size deliberately disagree with the file, which is photo.png with 10 bytes,
    // so the result shows which source was used.
    info.name = QStringLiteral("other.jpg");
    info.suffix = QStringLiteral("jpg");
    info.size = 99;
    info.local_path = path;
    info.msg_id = QStringLiteral("m1");
    info.height = 3;
    // Too large for 32 bits, so a narrowing on the way through the map would be noticed.
    info.audio_length = 1234567890123LL;
    info.override = true;
    info.busiType = 4;
    const QVariantMap map = info.toMap();
    QCOMPARE(map.size(), 12);
    QCOMPARE(map.value(QStringLiteral("size")).userType(), int(QMetaType::LongLong));

    HVFileInfo loaded;
    loaded.loadMap(map);
    QCOMPARE(loaded.msg_id, QStringLiteral("m1"));
    QCOMPARE(loaded.height, 3);
    QCOMPARE(loaded.audio_length, 1234567890123LL);
    QVERIFY(loaded.override);
    QCOMPARE(loaded.busiType, 4);
    // If local_path points to an existing file, loading takes name, suffix and size from that
    // file. If it is missing, the stored values stand.
    QCOMPARE(loaded.name, fileExists ? QStringLiteral("photo.png") : QStringLiteral("other.jpg"));
    QCOMPARE(loaded.suffix, fileExists ? QStringLiteral("png") : QStringLiteral("jpg"));
    QCOMPARE(loaded.size, fileExists ? 10 : 99);

    const HVFileInfo copy(loaded);
    // Comparing the maps covers the mapped fields at once, so a field the copy constructor forgot
    // would show up here if its value differs from the default.
    QCOMPARE(copy.toMap(), loaded.toMap());
    QCOMPARE(copy.filePath(), path);
}

void tst_ValueObject::mapWrapperMerges()
{
    QVariantMapWrapper wrapper({ { QStringLiteral("a"), 1 }, { QStringLiteral("b"), 2 } });
    // Loading merges: b changes from 2 to 3, c is added, and a stays although the new map lacks
    // it.
    wrapper.loadMap({ { QStringLiteral("b"), 3 }, { QStringLiteral("c"), 4 } });
    const QVariantMap expected { { QStringLiteral("a"), 1 }, { QStringLiteral("b"), 3 }, { QStringLiteral("c"), 4 } };
    QCOMPARE(wrapper.toMap(), expected);
}

QTEST_GUILESS_MAIN(tst_ValueObject)
#include "tst_valueobject.moc"
