/*
 * Checks the masking of secrets in log text and in variant maps. The text test is a table of
 * inputs and exact outputs, covering JSON, key and value pairs, Qt's debug printing, signed URLs,
 * headers and XMPP elements. Because whole strings are compared, a row fails when a secret stays
 * and also when a mask takes too much. The map test calls the overload that walks nested values
 * instead of parsing text.
 */
#include "LogRedactor.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

namespace {

// Prints a value the way a logging statement would, so the Qt rows follow the real debug format.
// Spacing is off, which keeps a trailing blank out of the text.
template <typename T>
QString debugText(const T& value, bool noquote = false)
{
    QString text;
    QDebug debug(&text);
    debug.nospace();
    if (noquote)
        debug.noquote();
    debug << value;
    return text;
}

} // namespace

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

    // The quotes around a string value stay and only the content is replaced, so the line is still
    // readable as JSON.
    QTest::newRow("plain json") << R"({"account":"13800000000","passWord":"s3cret"})"
                                << R"({"account":"13800000000","passWord":"***"})";
    // The escaped quote inside the password must not end the value early, or the rest of it would
    // stay in the log. A number has no quotes, so its mask has none either.
    QTest::newRow("nested json") << R"({"param":{"user":{"pwd":"a\"b","vcode":1234}},"accessToken":"T0k"})"
                                 << R"({"param":{"user":{"pwd":"***","vcode":***}},"accessToken":"***"})";
    // Inside a JSON string the inner quotes are written \" and the value ends at the next one of
    // these; both escapes have to survive.
    QTest::newRow("json in a json string")
        << R"({"API_POST":"{\"smsCode\":\"8812\",\"name\":\"x\"}"})"
        << R"({"API_POST":"{\"smsCode\":\"***\",\"name\":\"x\"}"})";
    QTest::newRow("spaces around colon") << R"({ "imToken" :  "abc" })" << R"({ "imToken" :  "***" })";
    QTest::newRow("object storage keys")
        << R"({"accessKeyId":"LTAI","accessKeySecret":"zzz","securityToken":"st","bucket":"b"})"
        << R"({"accessKeyId":"***","accessKeySecret":"***","securityToken":"***","bucket":"b"})";
    // A bare value ends at "&" or at a space, so "token=abc def" loses only "abc".
    QTest::newRow("key=value") << "user=lee&password=p%40ss&token=abc def"
                               << "user=lee&password=***&token=*** def";
    // The closing bracket belongs to the log text and must stay.
    QTest::newRow("key = value in log text") << "login(account=lee, pwd = xyz)" << "login(account=lee, pwd = ***)";
    // With PLAIN the element's content is the base64 form of user and password, so all of it goes
    // while the tag and its attributes stay.
    QTest::newRow("sasl auth") << R"(<auth xmlns="urn:ietf:params:xml:ns:xmpp-sasl" mechanism="PLAIN">AGxlZQBwYXNz</auth>)"
                               << R"(<auth xmlns="urn:ietf:params:xml:ns:xmpp-sasl" mechanism="PLAIN">***</auth>)";
    QTest::newRow("sasl response") << R"(<response xmlns="urn:ietf:params:xml:ns:xmpp-sasl">Yz1iaXdzLHI9</response>)"
                                   << R"(<response xmlns="urn:ietf:params:xml:ns:xmpp-sasl">***</response>)";
    // A key has to match as a whole: "tokenType" merely begins with "token" and keeps its value.
    QTest::newRow("look-alike keys stay")
        << R"({"tokenType":"bearer","passwordHint":"pet","signatureDate":"x"} Expires=1 x-oss-date: d)"
        << R"({"tokenType":"bearer","passwordHint":"pet","signatureDate":"x"} Expires=1 x-oss-date: d)";
    // There is nothing to hide, and a mask would suggest that a value had been given.
    QTest::newRow("empty values stay") << R"(password=&x=1 {"pwd":""})" << R"(password=&x=1 {"pwd":""})";
    QTest::newRow("no secret") << "plain line without anything" << "plain line without anything";

    // Qt's own debug printing of maps and JSON, produced by Qt itself.
    QTest::newRow("qt map") << debugText(QVariantMap{{"passWord", "s3cret"}, {"user", "lee"}})
                            << R"(QMap(("passWord", ***)("user", QVariant(QString, "lee"))))";
    // QMap prints in key order, so "n" comes before "pwd" in the expected text whatever the order
    // here. The QVariant(...) wrapper is replaced together with its value, for a list or a number
    // as well.
    QTest::newRow("qt map, nested, lists, numbers")
        << debugText(QVariantMap{{"param", QVariantMap{{"pwd", R"(x"y)"}, {"n", 1}}},
                                 {"token", QStringList{"t1", "t2"}},
                                 {"vcode", 1234}})
        << R"(QMap(("param", QVariant(QVariantMap, QMap(("n", QVariant(int, 1))("pwd", ***))))("token", ***)("vcode", ***)))";
    // Without quotes only the brackets mark the end. The value holds a pair of its own, so the
    // search has to count them: stopping at the first ")" would leave "ret)" behind.
    QTest::newRow("qt map, noquote") << debugText(QVariantMap{{"passWord", "s3(c)ret"}}, true)
                                     << R"(QMap((passWord, ***)))";
    // One entry only: QHash has no fixed order, so a second would make the expected text
    // unpredictable.
    QTest::newRow("qt hash") << debugText(QVariantHash{{"smsCode", "8812"}}) << R"(QHash(("smsCode", ***)))";
    // With a fixed value type there is no wrapper to remove, and the quotes stay around the mask.
    QTest::newRow("qt header map") << debugText(QMap<QString, QString>{{"Authorization", "OSS id:sig"}})
                                   << R"(QMap(("Authorization", "***")))";
    // QJsonObject also prints in key order. A string keeps its quotes, while an array or object is
    // replaced whole by a bare mask.
    QTest::newRow("qt json object")
        << debugText(QJsonObject{{"passWord", "s3cret"},
                                 {"token", QJsonArray{"a", "b"}},
                                 {"accessToken", QJsonObject{{"v", "x"}}}})
        << R"(QJsonObject({"accessToken":***,"passWord":"***","token":***}))";

    // Pairs in texts.
    QTest::newRow("key: value") << "token: x7 then" << "token: *** then";
    // The quotes set the end here, so the space inside the value does not stop the mask.
    QTest::newRow("quoted, with spaces") << R"(password = "two words" next)" << R"(password = "***" next)";
    QTest::newRow("single quotes") << "pwd='a b' next" << "pwd='***' next";
    QTest::newRow("after a colon") << "url:token=abc" << "url:token=***";
    QTest::newRow("after a quote") << R"(q="token=abc")" << R"(q="token=***")";
    QTest::newRow("after a bracket") << "[password=x]" << "[password=***]";
    QTest::newRow("after a slash") << "GET /token=abc" << "GET /token=***";
    // A bracketed list counts as one value even with a space after the comma.
    QTest::newRow("list value") << "token=[a, b] next" << "token=*** next";
    // A first character that looks like a separator still belongs to the value: "vcode=:12"
    // becomes "vcode=***".
    QTest::newRow("values starting with / : and quote") << R"(token=/a/b vcode=:12 pwd:"q r")"
                                                       << R"(token=*** vcode=*** pwd:"***")";
    QTest::newRow("json map and list values") << R"({"password":{"a":"b"},"token":["x","y"],"user":"u"})"
                                              << R"({"password":***,"token":***,"user":"u"})";
    // Neither the escaped quote nor the brace after it ends the string; "n" must still be there
    // afterwards.
    QTest::newRow("json text with quote and brace") << R"({"pwd":"a\"}b","n":1})" << R"({"pwd":"***","n":1})";
    // The braces are plain but the quotes are escaped, so the end of the inner map has to be found
    // at that level of escaping.
    QTest::newRow("map value in a json string") << R"({"API_POST":"{\"param\":{\"pwd\":{\"a\":1}}}"})"
                                                << R"({"API_POST":"{\"param\":{\"pwd\":***}}"})";
    // Two levels down a quote is written with three backslashes in front, and the mask must keep
    // exactly that many.
    QTest::newRow("json in a json string in a json string")
        << R"({"a":"{\"b\":\"{\\\"token\\\":\\\"abc\\\"}\"}"})"
        << R"({"a":"{\"b\":\"{\\\"token\\\":\\\"***\\\"}\"}"})";

    // Object storage.
    QTest::newRow("signed url")
        << "http://b.oss.example/k.png?OSSAccessKeyId=LTAI5t&Expires=1700000000&Signature=q%2Bw%3D&security-token=CAIS%2Fx"
        << "http://b.oss.example/k.png?OSSAccessKeyId=***&Expires=1700000000&Signature=***&security-token=***";
    QTest::newRow("security token header") << "x-oss-security-token: CAISabc" << "x-oss-security-token: ***";
    // The header's value, scheme and credential together, goes up to the end of the line; the
    // newline and what follows stay.
    QTest::newRow("oss authorization header") << "Authorization: OSS LTAI5t:q+w=\nnext"
                                              << "Authorization: ***\nnext";
    // The lower-case name has to be recognised as well as "Authorization".
    QTest::newRow("bearer authorization header") << "authorization: Bearer abc" << "authorization: ***";

    // XMPP elements.
    QTest::newRow("iq auth password")
        << R"(<query xmlns="jabber:iq:auth"><username>lee</username><password>hun&lt;ter2</password></query>)"
        << R"(<query xmlns="jabber:iq:auth"><username>lee</username><password>***</password></query>)";
    // The namespace prefix is free to choose, so the element must be recognised with one too.
    QTest::newRow("prefixed sasl auth")
        << R"(<sasl:auth xmlns:sasl="urn:ietf:params:xml:ns:xmpp-sasl" mechanism="PLAIN">AGxlZQBwYXNz</sasl:auth>)"
        << R"(<sasl:auth xmlns:sasl="urn:ietf:params:xml:ns:xmpp-sasl" mechanism="PLAIN">***</sasl:auth>)";
}

void TestLogRedactor::redactsText()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(LogRedactor::redact(input), expected);
}

void TestLogRedactor::redactsMapsAtEveryLevel()
{
    // "PassWord" differs from the other rows only in its capitals and has to be masked all the
    // same.
    const QVariantMap inner{{"PassWord", "x"}, {"name", "lee"}};
    // The secret lies inside a map in a list in a map. "note" is a harmless key, but its text is
    // JSON with a secret and has to be treated like a log line.
    const QVariantMap map{{"param", QVariantMap{{"list", QVariantList{inner}}}},
                          {"token", "abc"},
                          {"note", R"({"pwd":"q"})"}};
    const QVariantMap out = LogRedactor::redact(map);
    const QVariantMap outInner = out["param"].toMap()["list"].toList().first().toMap();
    QCOMPARE(outInner["PassWord"].toString(), QStringLiteral("***"));
    QCOMPARE(outInner["name"].toString(), QStringLiteral("lee"));
    QCOMPARE(out["token"].toString(), QStringLiteral("***"));
    QCOMPARE(out["note"].toString(), QStringLiteral(R"({"pwd":"***"})"));

    // A secret key hides its whole value, whatever the value's shape.
    const QVariantMap shapes{{"password", QVariantMap{{"plain", "x"}}},
                             {"token", QVariantList{"a", "b"}},
                             {"Signature", QVariantHash{{"v", "y"}}},
                             {"vcode", 0},
                             {"pwd", QString()}};
    const QVariantMap masked = LogRedactor::redact(shapes);
    // toString gives "***" only if the whole value was replaced, since a map or a two-element list
    // has no string form. The number 0 counts as a value and is masked.
    for (const char* key : {"password", "token", "Signature", "vcode"})
        QCOMPARE(masked[key].toString(), QStringLiteral("***"));
    QCOMPARE(masked["pwd"].toString(), QString());
}

QTEST_GUILESS_MAIN(TestLogRedactor)
#include "tst_logredactor.moc"
