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

namespace {

// Exposes the protected table operations.
class Record : public ValueObject
{
public:
    using ValueObject::getKeys;
    using ValueObject::getParam;
    using ValueObject::setParam;
    using ValueObject::ValueObject;
};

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
    r.setID(QString());
    QCOMPARE(r.getID(), QStringLiteral("u1"));
    QCOMPARE(r.getParam(QStringLiteral("id")).toString(), QStringLiteral("u1"));
    QCOMPARE(Record(2).getValueType(), 2u);
}

void tst_ValueObject::copySharesAssignmentCopies()
{
    Record source;
    source.setName(QStringLiteral("before"));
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
    r.setExtendParam(QStringLiteral("nick"), QStringLiteral("n"), QStringLiteral("business"));
    r.setExtendParam(QStringLiteral("bare"), 7, QString());
    r.setExtendParam(QString(), 8, QStringLiteral("business"));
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
    QCOMPARE(r.getExtendParams(QString()).size(), r.getKeys().size());
    QVERIFY(!r.getKeys().contains(QString()));
}

void tst_ValueObject::extendParamWrittenAsJsonDocumentWrites_data()
{
    QTest::addColumn<QVariantMap>("business");
    const QString pair = QString::fromUtf8("\xF0\x9F\x9A\x97"); // a car, outside the basic plane
    QTest::newRow("none") << QVariantMap {};
    QTest::newRow("plain texts") << QVariantMap { { "content_text", "hello" }, { "a", "" }, { "z", QString() } };
    QTest::newRow("escapes") << QVariantMap { { "text", QString::fromUtf8("q\" b\\ /\b\f\n\r\t\x01\x1f\x7f end") },
        { QString::fromUtf8("k\"ey\n"), "v" } };
    QTest::newRow("text beyond ascii") << QVariantMap { { "text", QString::fromUtf8("刹车片 ¥12.5 é ߿ ࠀ \xEF\xBF\xBD") } };
    QTest::newRow("surrogate pair") << QVariantMap { { "text", QString("a%1b").arg(pair) } };
    QTest::newRow("broken pair") << QVariantMap { { "text", QString(QChar(0xd83d)) + "x" }, { "u", QString(QChar(0xdc97)) } };
    QTest::newRow("lists of texts") << QVariantMap { { "m_admins", QStringList {} }, { "m_members", QStringList { "1001", "q\"\n", "刹车" } },
        { "one", QStringList { "x" } }, { "text", "t" } };
    QTest::newRow("list with a broken pair") << QVariantMap { { "m_members", QStringList { "a", QString(QChar(0xdc97)) } } };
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
    QCOMPARE(written, QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(expected)).toJson(QJsonDocument::Indented)));
    Record loaded;
    loaded.loadMap(r.toMap());
    for (auto it = business.cbegin(); it != business.cend(); ++it) {
        if (it.value().userType() == QMetaType::QString && !it.value().toString().contains(QChar(0xd83d))
            && !it.value().toString().contains(QChar(0xdc97)))
            QCOMPARE(loaded.getExtendParam(it.key(), QStringLiteral("business")).toString(), it.value().toString());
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
    QCOMPARE(map.keys(), (QStringList { QStringLiteral("extendParam"), QStringLiteral("showname") }));
    const QJsonDocument doc = QJsonDocument::fromJson(map.value(QStringLiteral("extendParam")).toString().toUtf8());
    QVERIFY(doc.isObject());
    QCOMPARE(doc.object().keys(), QStringList { QStringLiteral("business_imToken") });

    Record loaded;
    loaded.loadMap(map);
    QCOMPARE(loaded.getName(), QStringLiteral("名字"));
    QCOMPARE(
        loaded.getExtendParam(QStringLiteral("imToken"), QStringLiteral("business")).toString(), QStringLiteral("t"));
    QVERIFY(!loaded.getTempParam(QStringLiteral("scratch")).isValid());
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
    QCOMPARE(r.getKeys(), QStringList { QStringLiteral("showname") });
}

void tst_ValueObject::loadMapMergesAndSetsEmptyId()
{
    Record r;
    r.setID(QStringLiteral("old"));
    r.setParam(QStringLiteral("keep"), 1);
    r.loadMap({ { QStringLiteral("id"), QString() }, { QStringLiteral("temp_x"), 2 } });
    QCOMPARE(r.getID(), QString());
    QCOMPARE(r.getParam(QStringLiteral("keep")).toInt(), 1);
    QCOMPARE(r.getTempParam(QStringLiteral("x")).toInt(), 2);
}

void tst_ValueObject::sharedTableSurvivesConcurrentUse()
{
    Record source;
    const Record copy(source);
    std::atomic<bool> stop { false };
    QThread* writer = QThread::create([&] {
        for (int i = 0; i < 20000; ++i)
            source.setParam(QStringLiteral("k%1").arg(i % 97), i);
        stop = true;
    });
    writer->start();
    int reads = 0;
    while (!stop) {
        const QVariantMap map = copy.toMap();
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
    info.name = QStringLiteral("other.jpg");
    info.suffix = QStringLiteral("jpg");
    info.size = 99;
    info.local_path = path;
    info.msg_id = QStringLiteral("m1");
    info.height = 3;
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
    QCOMPARE(loaded.name, fileExists ? QStringLiteral("photo.png") : QStringLiteral("other.jpg"));
    QCOMPARE(loaded.suffix, fileExists ? QStringLiteral("png") : QStringLiteral("jpg"));
    QCOMPARE(loaded.size, fileExists ? 10 : 99);

    const HVFileInfo copy(loaded);
    QCOMPARE(copy.toMap(), loaded.toMap());
    QCOMPARE(copy.filePath(), path);
}

void tst_ValueObject::mapWrapperMerges()
{
    QVariantMapWrapper wrapper({ { QStringLiteral("a"), 1 }, { QStringLiteral("b"), 2 } });
    wrapper.loadMap({ { QStringLiteral("b"), 3 }, { QStringLiteral("c"), 4 } });
    const QVariantMap expected { { QStringLiteral("a"), 1 }, { QStringLiteral("b"), 3 }, { QStringLiteral("c"), 4 } };
    QCOMPARE(wrapper.toMap(), expected);
}

QTEST_GUILESS_MAIN(tst_ValueObject)
#include "tst_valueobject.moc"
