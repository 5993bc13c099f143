// The notification record: reading the server's map, the map written back
// (as the browser frames forward it), and the order card's type.
#include "OrderMessage.h"
#include "PushMessage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// Feeds hand-made maps to PushMessage::loadMap and compares the resulting fields, then checks what
// toMap writes back. Where a test has a _data function, each row becomes one run of it, fetched by
// column name. The tests share no state: each builds its own record, so they can run in any order.
// The last test checks the order card instead of the notification record.
class TestPushMessage : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip();
    void busiTypeNum_data();
    void busiTypeNum();
    void createTime_data();
    void createTime();
    void contentArrayAndMissingKeys();
    void orderCard();
};

void TestPushMessage::roundTrip()
{
    // "distinct" sits inside params, yet is expected in a field of its own after loading.
    const QVariantMap params { { "roomId", "r1" }, { "distinct", "d-7" }, { "grpId", 25 } };
    // "type" is text here and must load as the number 1. "extra" is a key the record does not
    // know, so it must be missing from the written map.
    const QVariantMap map { { "seq", "C100" }, { "type", "1" }, { "busiType", "8006" }, { "title", "公告" },
        { "content", "群公告内容" }, { "icon", "UNI_12" }, { "params", params }, { "createTime", "2018-03-05 09:07:00" },
        { "noticeType", 200 }, { "extra", "dropped" } };
    PushMessage first;
    first.loadMap(map);
    QCOMPARE(first.seq, QStringLiteral("C100"));
    QCOMPARE(first.type, 1);
    QCOMPARE(first.title, QStringLiteral("公告"));
    QCOMPARE(first.icon, QStringLiteral("UNI_12"));
    QCOMPARE(first.distinct, QStringLiteral("d-7"));
    QCOMPARE(first.noticeType, 200);
    QCOMPARE(first.sourceMessage, nullptr);

    const QVariantMap written = first.toMap();
    // QVariantMap keeps its keys sorted, so this list has to be alphabetical. "distinct" is absent
    // because it travels back only inside params.
    QCOMPARE(written.keys(),
        (QStringList { "busiType", "content", "createTime", "icon", "noticeType", "params", "seq", "title", "type" }));
    // The time is written as a date-time value. JSON then turns it into ISO text, so the second
    // load also exercises the text form.
    QCOMPARE(written.value("createTime").type(), QVariant::DateTime);

    // Through JSON, as a page receives it, and back.
    const QVariantMap viaJson = QJsonDocument::fromVariant(written).object().toVariantMap();
    PushMessage second;
    second.loadMap(viaJson);
    QCOMPARE(second.seq, first.seq);
    QCOMPARE(second.busiType, first.busiType);
    QCOMPARE(second.noticeType, first.noticeType);
    // The 25 in params may return from JSON as another numeric type. The comparison holds because
    // QVariant compares numbers by value.
    QCOMPARE(second.params, first.params);
    QCOMPARE(second.createTime, first.createTime);
    QCOMPARE(second.distinct, first.distinct);
}

void TestPushMessage::busiTypeNum_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("number");
    QTest::newRow("number") << "8006" << 8006;
    QTest::newRow("text code") << "ORD_S_004" << 0;
    // The whole code has to be a decimal number: leading digits alone must give 0, not 8006.
    QTest::newRow("number then text") << "8006a" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("hex is not decimal") << "0x10" << 0;
}

void TestPushMessage::busiTypeNum()
{
    QFETCH(QString, code);
    QFETCH(int, number);
    PushMessage push;
    push.loadMap({ { "busiType", code } });
    QCOMPARE(push.busiTypeNum, number);
}

void TestPushMessage::createTime_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QDateTime>("expected");
    // 09:07 on a clock eight hours ahead of UTC, which is 01:07 UTC. That is why the "named zone"
    // row, written with Z, expects the same instant.
    const QDateTime server(QDate(2018, 3, 5), QTime(9, 7), Qt::OffsetFromUTC, 8 * 3600);
    QTest::newRow("server text") << QVariant("2018-03-05 09:07:00") << server;
    QTest::newRow("T separator") << QVariant("2018-03-05T09:07:00") << server;
    QTest::newRow("any single separator") << QVariant("2018-03-05_09:07") << server;
    QTest::newRow("named zone") << QVariant("2018-03-05T01:07:00Z") << server;
    QTest::newRow("date-time value") << QVariant(server) << server;
    // An invalid QVariant makes the test leave the key out of the map altogether.
    QTest::newRow("missing") << QVariant() << QDateTime();
    QTest::newRow("not a time") << QVariant("soon") << QDateTime();
    QTest::newRow("two separators") << QVariant("2018-03-05  09:07:00") << QDateTime();
}

void TestPushMessage::createTime()
{
    QFETCH(QVariant, value);
    QFETCH(QDateTime, expected);
    QVariantMap map;
    if (value.isValid())
        map.insert("createTime", value);
    PushMessage push;
    push.loadMap(map);
    QCOMPARE(push.createTime.isValid(), expected.isValid());
    if (!expected.isValid())
        return;
    // The same instant whatever the machine's zone, shown on the server's clock.
    QCOMPARE(push.createTime.toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
    // Checks the wall clock as well as the instant: even the row given as 01:07 UTC must read
    // 09:07.
    QCOMPARE(push.serverTime().toString("yyyy-MM-dd hh:mm"), QStringLiteral("2018-03-05 09:07"));
}

void TestPushMessage::contentArrayAndMissingKeys()
{
    PushMessage push;
    // A list goes to contentList and leaves the text field empty, so toMap has no text to write
    // for it.
    push.loadMap({ { "content", QVariantList { "a", "b" } } });
    QVERIFY(push.content.isEmpty());
    QCOMPARE(push.contentList, (QVariantList { "a", "b" }));
    QCOMPARE(push.toMap().value("content").toString(), QString());

    // The same record is loaded again on purpose: the list from the first map must not survive,
    // and keys missing from the map must read as 0 or empty.
    push.loadMap({ { "content", "text" } });
    QCOMPARE(push.content, QStringLiteral("text"));
    QVERIFY(push.contentList.isEmpty());
    QCOMPARE(push.type, 0);
    QCOMPARE(push.noticeType, 0);
    QVERIFY(push.params.isEmpty());
    QVERIFY(push.distinct.isEmpty());
}

void TestPushMessage::orderCard()
{
    OrderMessage card;
    QCOMPARE(card.getType(), 10u);
    card.setLinkTitle(QStringLiteral("刹车片"));
    card.setLinkId(QStringLiteral("P1"));
    QCOMPARE(card.getBusinessParam(QStringLiteral("linkTitle")).toString(), QStringLiteral("刹车片"));
    QCOMPARE(card.getBusinessParam(QStringLiteral("linkId")).toString(), QStringLiteral("P1"));
}

// These tests need no windows, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestPushMessage)
#include "tst_pushmessage.moc"
