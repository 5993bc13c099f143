#include "LogRedactor.h"

#include <QtTest>

class TestLogRedactor : public QObject
{
    Q_OBJECT

private slots:
    void redactsText_data();
    void redactsText();
    void redactsMapsAtEveryLevel();
};

void TestLogRedactor::redactsText_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain json") << R"({"account":"13800000000","passWord":"s3cret"})"
                                << R"({"account":"13800000000","passWord":"***"})";
    QTest::newRow("nested json") << R"({"param":{"user":{"pwd":"a\"b","vcode":1234}},"accessToken":"T0k"})"
                                 << R"({"param":{"user":{"pwd":"***","vcode":***}},"accessToken":"***"})";
    QTest::newRow("json in a json string")
        << R"({"API_POST":"{\"smsCode\":\"8812\",\"name\":\"x\"}"})"
        << R"({"API_POST":"{\"smsCode\":\"***\",\"name\":\"x\"}"})";
    QTest::newRow("spaces around colon") << R"({ "imToken" :  "abc" })" << R"({ "imToken" :  "***" })";
    QTest::newRow("object storage keys")
        << R"({"accessKeyId":"LTAI","accessKeySecret":"zzz","securityToken":"st","bucket":"b"})"
        << R"({"accessKeyId":"***","accessKeySecret":"***","securityToken":"***","bucket":"b"})";
    QTest::newRow("key=value") << "user=lee&password=p%40ss&token=abc def"
                               << "user=lee&password=***&token=*** def";
    QTest::newRow("key = value in log text") << "login(account=lee, pwd = xyz)" << "login(account=lee, pwd = ***)";
    QTest::newRow("sasl auth") << R"(<auth xmlns="urn:ietf:params:xml:ns:xmpp-sasl" mechanism="PLAIN">AGxlZQBwYXNz</auth>)"
                               << R"(<auth xmlns="urn:ietf:params:xml:ns:xmpp-sasl" mechanism="PLAIN">***</auth>)";
    QTest::newRow("sasl response") << R"(<response xmlns="urn:ietf:params:xml:ns:xmpp-sasl">Yz1iaXdzLHI9</response>)"
                                   << R"(<response xmlns="urn:ietf:params:xml:ns:xmpp-sasl">***</response>)";
    QTest::newRow("look-alike keys stay") << R"({"tokenType":"bearer","passwordHint":"pet"})"
                                          << R"({"tokenType":"bearer","passwordHint":"pet"})";
    QTest::newRow("no secret") << "plain line without anything" << "plain line without anything";
}

void TestLogRedactor::redactsText()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(LogRedactor::redact(input), expected);
}

void TestLogRedactor::redactsMapsAtEveryLevel()
{
    const QVariantMap inner{{"PassWord", "x"}, {"name", "lee"}};
    const QVariantMap map{{"param", QVariantMap{{"list", QVariantList{inner}}}},
                          {"token", "abc"},
                          {"note", R"({"pwd":"q"})"}};
    const QVariantMap out = LogRedactor::redact(map);
    const QVariantMap outInner = out["param"].toMap()["list"].toList().first().toMap();
    QCOMPARE(outInner["PassWord"].toString(), QStringLiteral("***"));
    QCOMPARE(outInner["name"].toString(), QStringLiteral("lee"));
    QCOMPARE(out["token"].toString(), QStringLiteral("***"));
    QCOMPARE(out["note"].toString(), QStringLiteral(R"({"pwd":"***"})"));
}

QTEST_GUILESS_MAIN(TestLogRedactor)
#include "tst_logredactor.moc"
